// Text conversion (UTF-8 with a Windows-1252 fallback) and small sequence helpers.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/value.h"

namespace tools {

// True when s is valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(const std::string& s);
// Whether s can be the escape symbol of the data text: one ASCII character
// that is none of the format letters 0, A, b and T (a format letter would
// make the text's escapes ambiguous).
bool is_valid_escape_symbol(const std::string& s);
// Windows-1252 bytes as UTF-8 text; nullopt when a byte is undefined there
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<std::string> cp1252_to_utf8(const std::string& bytes);
// Latin-1 bytes as UTF-8 text (never fails).
std::string latin1_to_utf8(const std::string& bytes);
// UTF-8 text as code points; invalid input throws UnicodeDecodeError.
std::u32string utf8_to_u32(const std::string& s);
std::string u32_to_utf8(const std::u32string& s);
void append_utf8(std::string& out, char32_t cp);
// Number of code points of valid UTF-8 text.
size_t utf8_length(const std::string& s);
// The first n code points of valid UTF-8 text.
std::string utf8_prefix(const std::string& s, size_t n);

// Any value as (UTF-8) text: text unchanged, bytes decoded as UTF-8 or else
// Windows-1252 (debug line "make_unicode: cp1252"), others in their text form.
std::string make_unicode(const Value& x);
// Text as UTF-8 bytes: valid UTF-8 bytes come back unchanged, other bytes are
// read as Windows-1252 (debug line "make_utf8: cp1252"). Only text and bytes.
Bytes make_utf8(const Value& x);

// True when one of the needles occurs in str (false for no needles).
bool contains_any(const std::string& str, const std::vector<std::string>& needles);
bool contains_any(const std::string& str, const std::string& chars);  // each byte a needle

// s with every occurrence of `from` replaced by `to`, left to right, without
// rescanning what was put in. An empty `from` fails.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// Splits at every separator in turn and drops empty pieces. An empty separator fails.
std::vector<std::string> split_multi(const std::string& s, const std::vector<std::string>& seps);

// Distinct elements (each once).
std::vector<Value> unique(const std::vector<Value>& seq);

template <class T>
std::vector<std::pair<size_t, T>> reversed_enumerate(const std::vector<T>& seq) {
  std::vector<std::pair<size_t, T>> out;
  for (size_t i = seq.size(); i-- > 0;) out.emplace_back(i, seq[i]);
  return out;
}

// -A + 1: swaps 0 and 1.
template <class T>
T invert(T a) { return static_cast<T>(-1 * a + 1); }

// Gives each new name the next number, the same number to a name seen before.
class AutoEnum {
 public:
  int operator[](const std::string& name);
  int counter = 0;
  std::map<std::string, int> d;
};

}  // namespace tools
