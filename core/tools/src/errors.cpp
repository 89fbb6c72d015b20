/*
 * Turns errors into text: what() serves callers that know only the standard interface, while
 * exc_info() builds one line that also gathers the optional parts.
 */
#include "tools/errors.h"

#include <cstring>
#include <typeinfo>
#include <vector>

namespace tools {

const char* Exception::what() const noexcept {
  try {
    // The text is stored in the object so that the returned pointer outlives this call. Building
    // it can throw, which would terminate a noexcept function, hence the catch.
    what_ = str();
    return what_.c_str();
  } catch (...) {
    return "Exception";
  }
}

// The description goes into strerror and the message stays empty, so exc_info() shows the
// description but what() does not.
IOError::IOError(int err, std::string description, std::string file) : Exception(std::string()) {
  errnum = err;
  strerror = std::move(description);
  if (!file.empty()) filename = std::move(file);
}

std::string exc_info(const std::exception& e) {
  auto* ex = dynamic_cast<const Exception*>(&e);
  if (!ex) {
    // Errors of the standard library: their class name is not readable, their text is.
    std::string name = dynamic_cast<const std::bad_alloc*>(&e) ? "MemoryError" : "Error";
    return name + ": " + e.what();
  }
  std::vector<std::string> parts;
  auto seen = [&](const std::string& s) {
    for (auto& p : parts)
      if (p == s) return true;
    return false;
  };
  if (ex->strerror) parts.push_back(*ex->strerror);
  if (ex->has_message() && !seen(ex->message())) parts.push_back(ex->message());
  if (ex->msg && !seen(*ex->msg)) parts.push_back(*ex->msg);
  if (ex->filename) parts.push_back(*ex->filename);
  std::string out = ex->class_name() + ": ";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ' ';
    out += parts[i];
  }
  return out;
}

void provoke_error() {
  std::vector<int> empty;
  // This throw always fires; the one below leaves no returning path, as [[noreturn]] demands.
  if (empty.empty()) throw IndexError("list index out of range");
  throw IndexError("unreachable");
}

}  // namespace tools
