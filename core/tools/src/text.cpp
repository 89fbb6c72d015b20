#include "tools/text.h"

#include <string_view>

#include "tools/debug.h"

namespace tools {

namespace {
// Decodes one code point at s[i]; returns its length or 0 when invalid.
int decode_one(const std::string& s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n = s.size() - i;
  if (c < 0x80) { cp = c; return 1; }
  if (c >= 0xC2 && c <= 0xDF) {
    if (n < 2 || (b(i + 1) & 0xC0) != 0x80) return 0;
    cp = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || (b(i + 1) & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    cp = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || (b(i + 1) & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
    cp = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_valid_escape_symbol(const std::string& s) {
  return s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80 && std::string_view("0AbT").find(s[0]) == std::string_view::npos;
}

bool is_valid_utf8(const std::string& s) {
  char32_t cp;
  for (size_t i = 0; i < s.size();) {
    int n = decode_one(s, i, cp);
    if (!n) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

std::u32string utf8_to_u32(const std::string& s) {
  std::u32string out;
  char32_t cp;
  for (size_t i = 0; i < s.size();) {
    int n = decode_one(s, i, cp);
    if (!n) throw UnicodeDecodeError("'utf-8' codec can't decode byte at position " + std::to_string(i));
    out += cp;
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string u32_to_utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

size_t utf8_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string utf8_prefix(const std::string& s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

std::optional<std::string> cp1252_to_utf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x80 && c <= 0x9F) {
      char16_t u = kCp1252High[c - 0x80];
      if (!u) return std::nullopt;
      append_utf8(out, u);
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string latin1_to_utf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) append_utf8(out, c);
  return out;
}

std::string make_unicode(const Value& x) {
  if (x.is(Kind::Text)) return x.as_text();
  if (!x.is(Kind::Bytes)) return x.str();
  const std::string& b = x.as_bytes().data;
  if (is_valid_utf8(b)) return b;
  auto r = cp1252_to_utf8(b);
  if (!r) throw UnicodeDecodeError("'charmap' codec can't decode the byte string");
  dp("make_unicode: cp1252");
  return *r;
}

Bytes make_utf8(const Value& x) {
  if (x.is(Kind::Text)) return Bytes(x.as_text());
  if (!x.is(Kind::Bytes)) throw TypeError(std::string("make_utf8 takes text, not ") + x.type_name());
  const std::string& b = x.as_bytes().data;
  if (is_valid_utf8(b)) return x.as_bytes();
  auto r = cp1252_to_utf8(b);
  if (!r) throw UnicodeDecodeError("'charmap' codec can't decode the byte string");
  dp("make_utf8: cp1252");
  return Bytes(*r);
}

bool contains_any(const std::string& str, const std::vector<std::string>& needles) {
  for (auto& n : needles)
    if (str.find(n) != std::string::npos) return true;
  return false;
}

bool contains_any(const std::string& str, const std::string& chars) {
  return str.find_first_of(chars) != std::string::npos;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) throw ValueError("empty search text");
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  for (size_t j; (j = s.find(from, i)) != std::string_view::npos; i = j + from.size()) {
    out.append(s, i, j - i);
    out += to;
  }
  out.append(s, i, std::string_view::npos);
  return out;
}

std::vector<std::string> split_multi(const std::string& s, const std::vector<std::string>& seps) {
  std::vector<std::string> cur{s};
  for (auto& sep : seps) {
    if (sep.empty()) throw ValueError("empty separator");
    std::vector<std::string> next;
    for (auto& piece : cur) {
      size_t start = 0, pos;
      while ((pos = piece.find(sep, start)) != std::string::npos) {
        next.push_back(piece.substr(start, pos - start));
        start = pos + sep.size();
      }
      next.push_back(piece.substr(start));
    }
    cur = std::move(next);
  }
  std::vector<std::string> out;
  for (auto& p : cur)
    if (!p.empty()) out.push_back(p);
  return out;
}

std::vector<Value> unique(const std::vector<Value>& seq) {
  std::vector<Value> out;
  for (auto& v : seq) {
    v.hash();  // values without a hash value fail, as a set would
    bool found = false;
    for (auto& o : out)
      if (o == v) { found = true; break; }
    if (!found) out.push_back(v);
  }
  return out;
}

int AutoEnum::operator[](const std::string& name) {
  auto it = d.find(name);
  if (it != d.end()) return it->second;
  d[name] = counter;
  return counter++;
}

}  // namespace tools
