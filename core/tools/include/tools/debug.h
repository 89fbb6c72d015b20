// Debug output to standard output, written only while the debug switch is on.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>

#include "tools/value.h"

namespace tools {

// The debug switch; appconf::debug() is this same flag.
bool& debug_switch();

// Where debug lines go (standard output; tests redirect it).
std::ostream& debug_stream();
void set_debug_stream(std::ostream* os);  // nullptr: back to standard output

// "dp" and each value one space apart; bytes decoded as UTF-8, else Windows-1252.
void dp_values(std::initializer_list<Value> values);
template <class... A>
void dp(A&&... values) {
  if (!debug_switch()) return;  // nothing converted while debug is off
  dp_values({Value(std::forward<A>(values))...});
}

// "dp: <name> <<type>>: <text form, cut at 1000 characters + "(...)">".
void dp_var(const std::string& name = "", const Value& var = Value(42));

// Whether the program runs inside an interactive development shell: never here.
bool in_dev_shell();

// The helper library run as a program of its own: the line "standalone-mode"
// and nothing else (no settings, no debug output, no files).
void run_standalone(std::ostream& out);

}  // namespace tools
