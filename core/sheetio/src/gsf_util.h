// Small RAII and reading helpers around libgsf (GObject based).
#pragma once

#include <gsf/gsf.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"

namespace sheetio::detail {

struct GUnref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GUnref>;

void ensure_gsf();

// While it lives, libgsf's and GLib's log messages are collected here instead
// of going to the console (they are part of the error text when a read fails).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // ": " and the first message, or nothing.
  std::string detail() const { return messages.empty() ? std::string() : ": " + messages.front(); }
  std::vector<std::string> messages;

 private:
  std::vector<std::pair<const char*, unsigned>> handlers_;
};

// The message of a GError (freed here), or `fallback` when there is none.
std::string take_error(GError* err, const std::string& fallback);

// Reads the whole input, charging its size to the workbook's budget first.
std::string read_all(GsfInput* in, const std::string& what, Budget& budget);

// A memory input over bytes that outlive it.
GPtr<GsfInput> memory_input(const std::string& bytes);

}  // namespace sheetio::detail
