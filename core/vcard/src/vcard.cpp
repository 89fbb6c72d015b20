/*
 * Turns card text into Card and Property objects and back. Reading goes from physical_lines to the
 * loop in read_one that joins soft breaks and folds, then to parse_property, which decodes a
 * logical line's bytes to UTF-8 before it resolves escapes. Card::serialize runs the reverse
 * order: escape the components, join them, then encode the joined value. card.version, as set by
 * the lines read so far, picks the folding and escape rules, so VERSION has to precede the
 * properties it governs. The helpers report bad input by throwing the Error family, and read_one
 * decides per line whether to pass that on or skip the line.
 */
#include "vcard/vcard.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "tools/text.h"

namespace vcard {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

// The index of a name here is the index of its component in Property::parts. set_name and
// set_address fill parts in the same order, so a change in one place must be made in the other.
const char* const kNameParts[] = {"family", "given", "additional", "prefix", "suffix"};
const char* const kAddressParts[] = {"box", "extended", "street", "city", "region", "code", "country"};

// Changes ASCII letters only, whatever the locale. The bytes of multi-byte UTF-8 characters are
// 0x80 or above and pass through untouched.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && upper(a) == upper(b); }

// The result is a view into the argument's storage, so that text has to outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_structured(const std::string& name) { return name == "N" || name == "ADR"; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Yields raw bytes still in the value's own character set: "M=FCller" gives the single byte FC
// after "M", and to_utf8 has to follow. Hex digits of either case are accepted.
std::string qp_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '=') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 1 == s.size()) break;  // a soft break left at the very end
    int hi = hex_digit(s[i + 1]);
    // A sequence cut short, such as "=4" at the end, leaves lo at -1 and fails like "=ZZ" does.
    int lo = i + 2 < s.size() ? hex_digit(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) throw NativeError("Bad quoted-printable sequence in: " + std::string(s));
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Bytes in the named character set as UTF-8.
std::string to_utf8(const std::string& bytes, const std::string& charset) {
  const std::string cs = upper(charset);
  if (cs.empty() || cs == "UTF-8" || cs == "UTF8" || cs == "US-ASCII" || cs == "ASCII") {
    if (tools::is_valid_utf8(bytes)) return bytes;
    // Cards that name no charset often carry Windows bytes.
    if (cs.empty()) {
      if (auto r = tools::cp1252_to_utf8(bytes)) return *r;
    }
    throw NativeError("Value is not valid " + (cs.empty() ? std::string("UTF-8") : charset) + " text.");
  }
  if (cs == "ISO-8859-1" || cs == "LATIN1" || cs == "ISO8859-1" || cs == "ISO_8859-1") return tools::latin1_to_utf8(bytes);
  if (cs == "WINDOWS-1252" || cs == "CP1252") {
    if (auto r = tools::cp1252_to_utf8(bytes)) return *r;
    throw NativeError("Value is not valid " + charset + " text.");
  }
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw NativeError("Unknown character set: " + charset);
  // Four bytes is the longest UTF-8 sequence, hence four per input byte plus some slack. If the
  // room still ran out, iconv would return -1 and the value would be refused, not cut off.
  std::string out(bytes.size() * 4 + 16, '\0');
  // iconv's signature wants a non-const pointer, though it doesn't write to the input.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  // The call with null input flushes what a stateful converter still holds; without it the last
  // character could be lost.
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &o, &outLeft);
  // Closed before the result is checked, so that the throw below doesn't leak the descriptor.
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) throw NativeError("Value is not valid " + charset + " text.");
  out.resize(out.size() - outLeft);
  return out;
}

// Resolves the escapes of a value. "\\" and "\;" everywhere; the later
// versions also escape "," and line breaks ("\n").
std::string unescape(std::string_view s, bool modern) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as text, as is one before
    // a character not handled below.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      // Taking the pair in one step keeps "\\" from lending its second half to the next character:
      // "\\n" becomes a backslash and "n", not a line break.
      if (n == '\\' || n == ';') {
        out.push_back(n);
        ++i;
        continue;
      }
      if (modern && n == ',') {
        out.push_back(',');
        ++i;
        continue;
      }
      if (modern && (n == 'n' || n == 'N')) {
        out.push_back('\n');
        ++i;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// Splits at every ";" that no backslash escapes, escapes kept.
std::vector<std::string_view> split_components(std::string_view s) {
  // There is at least one part, even for empty input. "Doe;Jo\;hn;;;" gives five: "Doe", "Jo\;hn"
  // and three empty ones. The views point into s.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Skipping the escaped character whatever it is makes "\\;" an escaped backslash followed by a
    // real separator.
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == ';') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

// The counterpart of unescape with modern off: "A;" becomes "A\;". Commas and line breaks are left
// alone because the 2.1 rules wouldn't resolve them again.
std::string escape_component(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == ';') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Position of the first c outside double quotes, npos when there is none.
size_t find_unquoted(std::string_view s, char c, size_t from = 0) {
  // The scan assumes that from lies outside quotes. After an unclosed quote nothing more is found,
  // so a line whose ":" follows one is refused as having no colon.
  bool quoted = false;
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == c && !quoted) return i;
  }
  return std::string_view::npos;
}

bool valid_name(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

std::string unquote(std::string_view v) {
  v = trim(v);
  // The size check keeps a single quote character from counting as both the opening and the
  // closing one.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The head of a logical line (before the first ":") names quoted-printable.
bool head_is_qp(const std::string& line) {
  // Searching the whole head finds both the bare word and the ENCODING= form. Without a colon the
  // position is npos, and substr then takes the entire line as the head.
  size_t colon = find_unquoted(line, ':');
  return upper(std::string_view(line).substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Works in a fixed order: split the head, collect the parameters, decode the value, then resolve
// escapes. A malformed line ends in ParseError, an undecodable value in NativeError. The version
// passed in is the one known when this line is reached.
Property parse_property(const std::string& line, const std::string& version, const ReadOptions& opts) {
  const size_t colon = find_unquoted(line, ':');
  if (colon == std::string::npos) throw ParseError("Line has no \":\": " + line);
  std::string_view head(line.data(), colon);
  std::string_view raw = std::string_view(line).substr(colon + 1);

  Property p;
  std::vector<std::string_view> items;
  // Splits the head at unquoted ";", so "TEL;WORK;FAX" gives three items. There is at least one,
  // which makes items[0] below valid.
  for (size_t start = 0;;) {
    size_t semi = find_unquoted(head, ';', start);
    items.push_back(head.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  std::string_view name = trim(items[0]);
  // Cuts at the last dot. In "a.b.TEL" the group would be "a.b", which valid_name refuses because
  // of its dot.
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    p.group = std::string(name.substr(0, dot));
    name = name.substr(dot + 1);
    if (!valid_name(p.group)) throw ParseError("Bad group name in line: " + line);
  }
  if (!valid_name(name)) throw ParseError("Bad property name in line: " + line);
  p.name = upper(name);

  for (size_t i = 1; i < items.size(); ++i) {
    std::string_view item = trim(items[i]);
    if (item.empty()) continue;
    size_t eq = find_unquoted(item, '=');
    if (eq == std::string_view::npos) {
      std::string u = upper(item);
      // A bare encoding word goes under ENCODING, so "NOTE;QUOTED-PRINTABLE:" is decoded just like
      // the form with "ENCODING=".
      if (u == "QUOTED-PRINTABLE" || u == "BASE64" || u == "8BIT" || u == "7BIT" || u == "B")
        p.params["ENCODING"].push_back(u);
      else
        p.params["TYPE"].push_back(u);  // TYPE values are case-insensitive: delivered in upper case
      continue;
    }
    std::string pname = upper(trim(item.substr(0, eq)));
    if (!valid_name(pname)) throw ParseError("Bad parameter in line: " + line);
    std::string_view values = item.substr(eq + 1);
    // This creates the entry even if no value is kept, as with "CHARSET=", which is why the
    // lookups below also test for an empty list.
    auto& list = p.params[pname];
    // Later versions list several values with commas.
    for (size_t start = 0;;) {
      size_t comma = find_unquoted(values, ',', start);
      std::string v = unquote(values.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (pname == "TYPE") {
        // A quoted TYPE list ("work,fax") is a list too.
        for (size_t b = 0;;) {
          size_t e = v.find(',', b);
          std::string one(trim(std::string_view(v).substr(b, e == std::string::npos ? std::string::npos : e - b)));
          if (!one.empty()) list.push_back(upper(one));
          if (e == std::string::npos) break;
          b = e + 1;
        }
      } else if (!v.empty()) {
        // ENCODING is compared with upper-case words below; other values keep their case.
        list.push_back(pname == "ENCODING" ? upper(v) : v);
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }

  std::string value(raw);
  std::string encoding;
  if (auto it = p.params.find("ENCODING"); it != p.params.end() && !it->second.empty()) encoding = it->second[0];
  std::string charset;
  if (auto it = p.params.find("CHARSET"); it != p.params.end() && !it->second.empty()) charset = it->second[0];
  if (encoding == "QUOTED-PRINTABLE") {
    if (!opts.allowQP) throw ParseError("Quoted-printable value not allowed: " + line);
    // The order matters: "=FC" must first become the byte FC, which ISO-8859-1 then maps to "ü",
    // the UTF-8 bytes C3 BC.
    value = to_utf8(qp_decode(value), charset);
  } else if (encoding == "BASE64" || encoding == "B") {
    // Binary data (photos, sounds): kept as written.
  } else if (!tools::is_valid_utf8(value)) {
    // Reached only for bytes that aren't valid UTF-8; valid ones stay as they are, whatever
    // CHARSET names.
    value = to_utf8(value, charset);
  }

  const bool modern = version != "2.1" && version != "2.0";
  if (p.name == "ORG") {
    // ORG lists the organisation and its units; empty trailing units
    // ("Café de la Gare;") are no part of the name.
    while (!value.empty() && value.back() == ';') {
      // An odd run of backslashes escapes the ";", an even run is pairs of escaped backslashes.
      // "A\;" has one and stops the loop; "A\\;" has two, loses its ";" and later resolves to
      // "A\". This must run before unescape, which would remove the evidence.
      size_t slashes = 0;
      for (size_t i = value.size() - 1; i > 0 && value[i - 1] == '\\'; --i) ++slashes;
      if (slashes % 2) break;  // an escaped ";" belongs to the text
      value.pop_back();
    }
  }
  p.structured = is_structured(p.name);
  if (p.structured) {
    // Splitting comes before unescaping, otherwise the ";" in "Jo\;hn" would start a new
    // component.
    for (std::string_view c : split_components(value)) p.parts.push_back(unescape(c, modern));
  } else if (p.name == "ORG") {
    // Its units are ";"-separated in every version: "\;" is a ";" of the text.
    p.parts.push_back(unescape(value, modern));
  } else {
    // In 2.1 a backslash in a simple value is plain text, which is why serialize writes such
    // values unescaped.
    p.parts.push_back(modern ? unescape(value, true) : value);
  }
  return p;
}

bool needs_qp(std::string_view v) {
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and
  // has_non_ascii, which loops the same way, would miss them.
  for (unsigned char c : v)
    if (c < 0x20 || c >= 0x7F || c == '=' || c == '|') return true;
  return false;
}

bool has_non_ascii(std::string_view v) {
  for (unsigned char c : v)
    if (c >= 0x80) return true;
  return false;
}

}  // namespace

// ---- Property

const std::vector<std::string>& Property::types() const {
  // A static empty list gives the returned reference something to point at when there is no TYPE.
  static const std::vector<std::string> none;
  auto it = params.find("TYPE");
  return it == params.end() ? none : it->second;
}

// The joining ";" isn't told apart from a ";" inside a component, so the result can't be split
// back reliably; parts keeps the boundaries.
std::string Property::text() const {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back(';');
    out += parts[i];
  }
  return out;
}

// Looks the name up by position, in lower case as the tables have it. A component that is present
// but empty gives "", one beyond the end of the value gives nullopt, and so does an N filled
// through set_value, since that clears structured.
std::optional<std::string> Property::component(std::string_view componentName) const {
  if (!structured) return std::nullopt;
  auto find = [&](const char* const* names, size_t n) -> std::optional<std::string> {
    for (size_t i = 0; i < n; ++i)
      if (componentName == names[i]) {
        if (i < parts.size()) return parts[i];
        return std::nullopt;
      }
    return std::nullopt;
  };
  if (name == "N") return find(kNameParts, std::size(kNameParts));
  if (name == "ADR") return find(kAddressParts, std::size(kAddressParts));
  return std::nullopt;
}

Property& Property::set_type(const std::string& type) {
  // Replaces earlier TYPE values and stores the text as given, without the upper-casing the reader
  // does.
  params["TYPE"] = {type};
  return *this;
}

Property& Property::set_value(const std::string& text) {
  structured = false;
  parts = {text};
  return *this;
}

// The arguments start with the given name, but parts starts with the family name: set_name("Ann",
// "Lee", "", "") stores "Lee", "Ann" and three empty components.
Property& Property::set_name(const std::string& given, const std::string& family, const std::string& prefix,
                             const std::string& suffix) {
  structured = true;
  parts = {family, given, "", prefix, suffix};
  return *this;
}

Property& Property::set_address(const std::string& box, const std::string& extended, const std::string& street,
                                const std::string& city, const std::string& region, const std::string& code,
                                const std::string& country) {
  structured = true;
  parts = {box, extended, street, city, region, code, country};
  return *this;
}

// ---- Card

std::vector<const Property*> Card::get(std::string_view name) const {
  // The pointers lead into properties, so adding a property may invalidate them.
  std::vector<const Property*> out;
  for (const auto& p : properties)
    if (iequals(p.name, name)) out.push_back(&p);
  return out;
}

Property& Card::add(const std::string& name) {
  properties.emplace_back();
  // Upper case is what component and serialize rely on when they compare with "N", "ADR" or "ORG".
  properties.back().name = upper(name);
  return properties.back();
}

std::string qp_encode(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index into hex.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A blank is literal except as the last byte, where it becomes "=20" and can't be lost as
    // trailing white space.
    bool literal = (c > 0x20 && c < 0x7F && c != '=' && c != '|') || (c == ' ' && i + 1 < bytes.size());
    if (literal) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('=');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Writes the 2.1 form whatever the version member says, so a card read as 3.0 comes out under the
// 2.1 escape rules.
std::string Card::serialize() const {
  std::string out = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  for (const auto& p : properties) {
    std::string value;
    if (p.structured) {
      for (size_t i = 0; i < p.parts.size(); ++i) {
        if (i) value.push_back(';');
        value += escape_component(p.parts[i]);
      }
    } else if (!p.parts.empty()) {
      // ORG's ";" separates units: one in the text is escaped, or a ";" at
      // its end would read back as an empty unit and be dropped.
      value = p.name == "ORG" ? escape_component(p.parts[0]) : p.parts[0];
    }
    std::string line;
    if (!p.group.empty()) line += p.group + ".";
    line += p.name;
    for (const auto& t : p.types()) line += ";" + t;
    for (const auto& [pname, values] : p.params) {
      // TYPE went out above. A CHARSET read with the card, such as ISO-8859-1, no longer fits a
      // value that is now UTF-8.
      if (pname == "TYPE" || pname == "ENCODING" || pname == "CHARSET") continue;
      for (const auto& v : values) line += ";" + pname + "=" + v;
    }
    // Tests the joined value. qp_encode leaves ";" and "\" literal, and the reader splits after
    // decoding, so separators and escapes survive.
    if (needs_qp(value)) {
      line += ";ENCODING=QUOTED-PRINTABLE";
      if (has_non_ascii(value)) line += ";CHARSET=UTF-8";
      line += ":" + qp_encode(value);
    } else {
      line += ":" + value;
    }
    out += line + "\r\n";
  }
  out += "END:VCARD\r\n";
  return out;
}

// ---- Reader

namespace {

// Physical lines; CRLF, LF and a lone CR all end a line. A byte-order mark
// at the start (Windows writers add one) is no part of the first line.
std::vector<std::string> physical_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  const size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      // CRLF counts as one line end. Taken as two, it would put an empty line after the first part
      // of a folded line, and read_one would no longer join the rest to it.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  // Keeps a last line that has no line end. Empty lines in the middle are kept too, since read_one
  // treats them as the end of a logical line.
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

}  // namespace

size_t count_cards(const std::string& text) {
  size_t cards = 0;
  // Only a BEGIN at depth 0 counts. A stray END is ignored, so the depth can't go negative; a card
  // left open makes later BEGIN lines count as nested.
  int depth = 0;
  for (const std::string& l : physical_lines(text)) {
    std::string_view t = trim(l);
    if (iequals(t, "BEGIN:VCARD")) {
      if (depth++ == 0) ++cards;
    } else if (iequals(t, "END:VCARD") && depth > 0) {
      --depth;
    }
  }
  return cards;
}

Card read_one(const std::string& text, const ReadOptions& opts) {
  const std::vector<std::string> lines = physical_lines(text);

  Card card;
  enum class State { Before, Inside, Done } state = State::Before;
  int nested = 0;  // depth of cards inside the card (skipped in lenient mode)

  // Handles one joined line and moves the state from Before to Inside to Done. Frame errors are
  // thrown outside the try below; in lenient mode the frame lines concerned are skipped instead.
  auto process = [&](const std::string& line) {
    std::string_view t = trim(line);
    if (t.empty()) return;
    if (state == State::Before) {
      if (iequals(t, "BEGIN:VCARD")) {
        state = State::Inside;
        return;
      }
      if (!opts.ignoreUnreadable) throw ParseError("Text before BEGIN:VCARD: " + line);
      return;
    }
    if (nested > 0) {
      if (iequals(t, "BEGIN:VCARD")) ++nested;
      else if (iequals(t, "END:VCARD")) --nested;
      return;
    }
    if (iequals(t, "END:VCARD")) {
      state = State::Done;
      return;
    }
    if (iequals(t, "BEGIN:VCARD")) {
      if (!opts.ignoreUnreadable) throw ValidateError("A card inside a card is not supported.");
      nested = 1;
      return;
    }
    try {
      // Passes the untrimmed line, because blanks at the end belong to the value.
      Property p = parse_property(line, card.version, opts);
      // The version isn't stored as a property and applies from the next processed line on. A
      // grouped VERSION is kept as an ordinary property.
      if (p.name == "VERSION" && p.group.empty()) {
        card.version = std::string(trim(p.text()));
        return;
      }
      card.properties.push_back(std::move(p));
    } catch (const Error&) {
      if (!opts.ignoreUnreadable) throw;  // lenient: the line is skipped
    }
  };

  // Holds one logical line back until the next physical line shows that it isn't continued.
  std::string current;
  bool have = false;
  for (size_t i = 0; i < lines.size() && state != State::Done; ++i) {
    const std::string& l = lines[i];
    // Tested before folding, since a continuation here may start with a blank that is part of the
    // value. "J=" followed by "=FCrgen" joins to "J=FCrgen". In other lines a final "=" is plain
    // text.
    if (have && !current.empty() && current.back() == '=' && head_is_qp(current)) {
      current.pop_back();  // soft line break: the value goes on in the next line as it is
      current += l;
      continue;
    }
    if (have && !l.empty() && (l[0] == ' ' || l[0] == '\t')) {
      // Folding: 2.1 keeps the blank that starts the continuation, later versions drop it.
      current += (card.version == "2.1" && state == State::Inside) ? l : l.substr(1);
      continue;
    }
    if (have) process(current);
    if (state == State::Done) break;
    current = l;
    // An empty line ends the logical line, and a line starting with a blank after it isn't joined
    // to anything.
    have = !l.empty();
  }
  // The last line is still held back at this point, often the END:VCARD itself.
  if (have && state != State::Done) process(current);

  // A missing BEGIN or END fails in lenient mode as well.
  if (state == State::Before) throw ParseError("No BEGIN:VCARD found.");
  if (state != State::Done) throw ValidateError("The card has no END:VCARD.");
  return card;
}

}  // namespace vcard
