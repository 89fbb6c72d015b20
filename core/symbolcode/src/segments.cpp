#include "symbolcode/segments.h"

#include <cstdio>

namespace symbolcode {

namespace {

inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }
inline bool is_marker(char c) { return uc(c) >= 253; }

// The group value rule shared by numeric and alphanumeric groups; `plain`
// gives the ordinary value of a group whose fill markers read as "0".
template <class Plain>
long long group_value(std::string_view s, int bits, Plain plain) {
  bool any_marker = false, light = false, dark = false, all_fill = !s.empty();
  for (char c : s) {
    if (is_marker(c)) any_marker = true;
    if (c == DataSegment::MARK_LIGHT_CHAR) light = true;
    if (c == DataSegment::MARK_DARK_CHAR) dark = true;
    if (c != DataSegment::MARK_FILL_CHAR) all_fill = false;
  }
  const long long ones = (1LL << bits) - 1;
  if (!any_marker) return plain(s);
  if (light) return 0;
  if (dark) return ones;
  if (all_fill) return ones;
  std::string filled(s);
  for (char& c : filled)
    if (c == DataSegment::MARK_FILL_CHAR) c = '0';
  return plain(filled);
}

}  // namespace

void DataSegment::check_data() const {
  if (!is_valid_data(data)) throw ExceptionWrongDataType();
}

// --- numeric ---

NumericSegment::NumericSegment(std::string d) : DataSegment(std::move(d), MODE) { check_data(); }

bool NumericSegment::is_valid_data(std::string_view d) const {
  for (char c : d)
    if (!is_marker(c) && (c < '0' || c > '9')) return false;
  return true;
}

long long NumericSegment::chunk_value(std::string_view string, int bits) const {
  return group_value(string, bits, [](std::string_view s) {
    long long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
  });
}

void NumericSegment::write(BitBuffer& buff) const {
  std::string_view d = data;
  size_t i = 0;
  for (; i + 3 <= d.size(); i += 3) buff.put(chunk_value(d.substr(i, 3), 10), 10);
  const size_t rest = d.size() - i;
  if (rest == 2) buff.put(chunk_value(d.substr(i, 2), 7), 7);
  else if (rest == 1) buff.put(chunk_value(d.substr(i, 1), 4), 4);
}

// --- alphanumeric ---

AlphaNumSegment::AlphaNumSegment(std::string d) : DataSegment(std::move(d), MODE) { check_data(); }

bool AlphaNumSegment::is_valid_data(std::string_view d) const {
  for (char c : d) {
    if (is_marker(c)) continue;
    if (uc(c) > uc(ALPHABET_MAX[0])) return false;
    if (ALPHABET_INDEX[uc(c)] == -1) return false;
  }
  return true;
}

long long AlphaNumSegment::chunk_value(std::string_view string, int bits) const {
  return group_value(string, bits, [](std::string_view s) {
    long long v = 0;
    for (char c : s) v = v * 45 + ALPHABET_INDEX[uc(c)];
    return v;
  });
}

void AlphaNumSegment::write(BitBuffer& buff) const {
  std::string_view d = data;
  size_t i = 0;
  for (; i + 2 <= d.size(); i += 2) buff.put(chunk_value(d.substr(i, 2), 11), 11);
  if (i < d.size()) buff.put(chunk_value(d.substr(i, 1), 6), 6);
}

// --- terminated ---

TerminatedSegment::TerminatedSegment(std::string d) : DataSegment(std::move(d), MODE) { check_data(); }

int TerminatedSegment::mark(std::string_view ch) const {
  if (ch.size() != 1) throw tools::MyException("QRT mark: string length wrong: '" + repr(ch) + "'");
  if (ch[0] == MARK_LIGHT_CHAR) return 0;
  if (ch[0] == MARK_DARK_CHAR || ch[0] == MARK_FILL_CHAR) return 255;
  return uc(ch[0]);
}

void TerminatedSegment::write(BitBuffer& buff) const {
  for (size_t i = 0; i < data.size(); ++i) buff.put(mark(std::string_view(data).substr(i, 1)), 8);
}

// --- 8-bit bytes ---

ByteSegment::ByteSegment(std::string d) : DataSegment(std::move(d), MODE) { check_data(); }

void ByteSegment::write(BitBuffer& buff) const {
  for (char c : data) buff.put(uc(c), 8);
}

std::string repr(std::string_view s) {
  const bool has_single = s.find('\'') != std::string_view::npos;
  const bool has_double = s.find('"') != std::string_view::npos;
  const char quote = (has_single && !has_double) ? '"' : '\'';
  std::string out(1, quote);
  for (char ch : s) {
    const unsigned char c = uc(ch);
    if (ch == quote || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else if (c >= 0xA1 && c != 0xAD) {
      // A printable Latin-1 character, written as UTF-8.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  out += quote;
  return out;
}

}  // namespace symbolcode
