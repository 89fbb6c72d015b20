/*
 * Formats debug values as one piece of text and sends it, flushed at once, to a single
 * redirectable stream. The switch and the stream pointer are function-local statics, so they exist
 * from first use. Both printing functions test the switch before they format anything.
 */
#include "tools/debug.h"

#include <iostream>

#include "tools/text.h"

namespace tools {

bool& debug_switch() {
  static bool on = false;
  return on;
}

namespace {
std::ostream*& stream_slot() {
  static std::ostream* os = nullptr;
  return os;
}
}  // namespace

std::ostream& debug_stream() { return stream_slot() ? *stream_slot() : std::cout; }
void set_debug_stream(std::ostream* os) { stream_slot() = os; }

void dp_values(std::initializer_list<Value> values) {
  if (!debug_switch()) return;
  std::string line = "dp";
  for (auto& v : values) {
    std::string text;
    if (v.is(Kind::Bytes)) {
      const std::string& b = v.as_bytes().data;
      if (is_valid_utf8(b)) text = b;
      else if (auto r = cp1252_to_utf8(b)) text = *r;
      else text = b;  // undecodable bytes go out unchanged
    } else {
      text = v.str();
    }
    // A value ending in a line break or tab gets no space after it: "a\n" then "b" gives "dp
    // a\nb".
    char last = line.back();
    bool ws_before = last == '\n' || last == '\t' || last == '\r' || last == '\v' || last == '\f';
    if (!ws_before) line += ' ';
    line += text;
  }
  debug_stream() << line << '\n';
  debug_stream().flush();
}

void dp_var(const std::string& name, const Value& var) {
  if (!debug_switch()) return;
  std::string text = var.str();
  // The limit counts code points, not bytes, so a cut never splits a character; exactly 1000 stay
  // uncut.
  if (utf8_length(text) > 1000) text = utf8_prefix(text, 1000) + "(...)";
  debug_stream() << "dp: " << name << " <" << var.type_name() << ">: " << text << '\n';
  debug_stream().flush();
}

bool in_dev_shell() { return false; }

void run_standalone(std::ostream& out) { out << "standalone-mode\n"; }

}  // namespace tools
