// The content texts of the pages as plain functions (see content.h).
#include "recordsheet/content.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "richentry/richentry.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace recordsheet {

// --- small text helpers ------------------------------------------------------------

namespace {

// Turns the readings of the input fields into one content text per kind and splits such a text
// into field values again, without touching a widget. The composers put prefix, scheme and value
// together; the geo, SMS and mail parsers take the rest that follows the scheme, as split_uri
// delivers it. Line ends travel as the two characters "|n", which the mail composer rewrites for
// the URI. Apart from a table built on first use no state is kept, so the calls need no fixed
// order.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
         (c >= '\x1c' && c <= '\x1f');
}

// Gives -1 for a character that is no hex digit; percent_decode_bytes tests for this before it
// computes a byte.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Changes ASCII letters only and keeps the byte length, so a position found in the lowered text
// also holds in the original. split_uri depends on that.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool starts_with_nocase(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && lower(s.substr(0, head.size())) == lower(head);
}

std::string strip(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Takes off one mark at most, and only the small "|n": "Hi|n|n" becomes "Hi|n".
std::string drop_final_newline_mark(std::string s) {
  if (s.ends_with("|n")) s.resize(s.size() - 2);
  return s;
}

// --- the data-text syntax in what the fields hold --------------------------------------

namespace {

// Calls piece(segment) for the text between line-end marks and mark(m) for each mark.
template <class Piece, class Mark>
void by_line_marks(std::string_view text, Piece piece, Mark mark) {
  size_t start = 0;
  // The bound i + 1 < size keeps the look at the next character inside the text and, unlike size -
  // 1, does not wrap around for an empty one.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '|' && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
      piece(text.substr(start, i - start));
      mark(text.substr(i, 2));
      start = i + 2;
      // Together with the loop's own step this skips both characters of the mark.
      ++i;
    }
  // The rest is passed on even when it is empty, so n marks always give n + 1 segments.
  piece(text.substr(start));
}

}  // namespace

// Doubles esc between the marks and copies the marks as they are. With '#' as esc, "a#b|nc"
// becomes "a##b|nc".
std::string escape_data_syntax(std::string_view text, char esc) {
  std::string out;
  out.reserve(text.size() + 8);
  by_line_marks(
      text,
      [&](std::string_view seg) {
        for (char c : seg) {
          out += c;
          if (c == esc) out += c;
        }
      },
      [&](std::string_view m) { out += m; });
  return out;
}

std::string unescape_data_syntax(std::string_view text, char esc) {
  std::string out;
  out.reserve(text.size());
  by_line_marks(
      text,
      [&](std::string_view seg) {
        for (size_t i = 0; i < seg.size(); ++i) {
          out += seg[i];
          // Of a doubled esc the second is skipped, while a single one stays. The pair must lie
          // within one segment, since a mark ends the search.
          if (seg[i] == esc && i + 1 < seg.size() && seg[i + 1] == esc) ++i;
        }
      },
      [&](std::string_view m) { out += m; });
  return out;
}

// Only text is escaped; prefix must already be in its final form.
std::string join_escaped(std::string_view prefix, std::string_view text, char esc) {
  return std::string(prefix) + keep_final_bar(escape_data_syntax(text, esc));
}

std::string keep_final_bar(std::string s) {
  if (s.ends_with('|')) s += '|';
  return s;
}

// --- schemes -------------------------------------------------------------------------

std::string link_scheme_of(std::string_view text) {
  // The result is cut from the text itself and so keeps its upper and lower case, which
  // loaded_uri_to_http and loaded_uri_to_https carry on.
  for (std::string_view scheme : {HTTPS_SCHEME, HTTP_SCHEME})
    if (starts_with_nocase(text, scheme)) return std::string(text.substr(0, scheme.size()));
  return {};
}

UriSplit split_uri(std::string_view s, std::string_view uri) {
  // The search runs in the lowered text, so uri must be given in lower case. An empty uri matches
  // at 0 and leaves the whole text as the rest.
  const size_t n = uri.empty() ? 0 : lower(s).find(uri);
  // Without a match the whole text counts as the prefix, and the other two parts are empty.
  if (n == std::string::npos) return {std::string(s), {}, {}};
  return {std::string(s.substr(0, n)), std::string(s.substr(n, uri.size())), std::string(s.substr(n + uri.size()))};
}

std::string current_uri(std::string_view loadedUri, std::string_view uri) {
  return lower(loadedUri) == uri ? std::string(loadedUri) : std::string(uri);
}

std::string compose_uri(std::string_view prefix, std::string_view scheme, std::string_view value) {
  std::string out(prefix);
  // A value that already brings the scheme, in whatever case, does not get it a second time.
  if (!starts_with_nocase(value, scheme)) out += scheme;
  out += value;
  return out;
}

std::string loaded_uri_to_http(std::string_view loadedUri) {
  if (loadedUri.size() <= 4) return std::string(loadedUri);
  return std::string(loadedUri.substr(0, 4)) + std::string(loadedUri.substr(5));
}

std::string loaded_uri_to_https(std::string_view loadedUri) {
  if (loadedUri.size() < 4) return std::string(loadedUri);
  const char s = loadedUri[3] == 'P' ? 'S' : 's';
  return std::string(loadedUri.substr(0, 4)) + s + std::string(loadedUri.substr(4));
}

// --- URI quoting and queries --------------------------------------------------------

const std::array<std::string, 5>& URI_SPECIAL_CHARS_QUOTED() {
  static const std::array<std::string, 5> quoted = [] {
    std::array<std::string, 5> q;
    for (size_t i = 0; i < URI_SPECIAL_CHARS.size(); ++i) {
      char buf[4];
      // The four bytes of buf hold the percent sign, two digits and the closing zero. Without the
      // cast, a negative char would widen to more than two digits and be cut off.
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(URI_SPECIAL_CHARS[i]));
      q[i] = buf;
    }
    return q;
  }();
  return quoted;
}

std::string escape_uri_chars(std::string_view s) {
  std::string out(s);
  // Each pass works on the result of the one before. If the percent sign is among the characters
  // it has to come first, or the codes written by earlier passes would be escaped again.
  for (size_t i = 0; i < URI_SPECIAL_CHARS.size(); ++i)
    out = tools::replace_all(out, std::string_view(&URI_SPECIAL_CHARS[i], 1), URI_SPECIAL_CHARS_QUOTED()[i]);
  return out;
}

std::string percent_decode_bytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign without two hex digits behind it is copied as plain text, so "50% off"
    // survives. A plus sign also stays a plus and does not become a space.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The order matters: valid UTF-8 is kept, then cp1252 is tried, and Latin-1 comes last because it
// assigns a character to every byte and so cannot fail.
std::string bytes_to_text(const std::string& bytes) {
  if (tools::is_valid_utf8(bytes)) return bytes;
  if (auto t = tools::cp1252_to_utf8(bytes)) return *t;
  return tools::latin1_to_utf8(bytes);
}

std::string percent_decode(std::string_view s) { return bytes_to_text(percent_decode_bytes(s)); }

// Splits at "&" and "=" before decoding, so that a coded "%26" inside a value does not start a new
// pair. "x?a=1&b" gives a with "1" and b with an empty value. Without a "?" the result is one pair
// with everything empty, never an empty list.
std::vector<QueryPair> query_pairs(std::string_view data) {
  const size_t q = data.find('?');
  std::string_view query = q == std::string_view::npos ? std::string_view() : data.substr(q + 1);
  std::vector<QueryPair> pairs;
  size_t start = 0;
  while (true) {
    const size_t amp = query.find('&', start);
    std::string_view raw = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const size_t eq = raw.find('=');
    QueryPair p;
    // The undecoded text is kept so that parse_mailto can hand unknown pairs back unchanged.
    p.raw = std::string(raw);
    p.key = percent_decode(raw.substr(0, eq));
    p.value = eq == std::string_view::npos ? std::string() : percent_decode(raw.substr(eq + 1));
    pairs.push_back(std::move(p));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pairs;
}

std::map<std::string, std::string> parse_query(std::string_view data) {
  std::map<std::string, std::string> d;
  // When a key occurs more than once, the last value wins.
  for (auto& p : query_pairs(data)) d[p.key] = p.value;
  return d;
}

// --- field kinds ------------------------------------------------------------------------

std::optional<double> parse_float(std::string_view text) {
  std::string s = strip(text);
  bool negative = false;
  std::string_view body = s;
  // The sign is taken off by hand because from_chars does not accept a leading plus.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  const std::string word = lower(body);
  if (word == "inf" || word == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  if (word == "nan") return std::nan("");
  // digits [. digits] with at least one digit, then [e [sign] digits]
  size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  // This refuses "" and "." but lets "5." and ".5" through.
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    size_t j = i + 1;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j, ++expDigits;
    if (expDigits == 0) return std::nullopt;
    i = j;
  }
  // Anything left over makes the whole text invalid, so "12abc" is not read as 12.
  if (i != body.size()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  // Out of range: from_chars reports it, Python's float gives inf or 0.
  if (r.ec == std::errc::result_out_of_range) {
    const size_t e = lower(body).find('e');
    const bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
    // The sign of the exponent decides: "1e400" becomes infinity and "1e-400" becomes zero.
    v = tiny ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

// Reads a decimal comma as a point: "48,5" becomes "48.5". Only the first comma changes, and none
// if there is a point already, so "1,2,3" becomes "1.2,3", which coordinate_error then reports.
std::string coordinate_reading(std::string_view typed) {
  std::string s(typed);
  if (s.find('.') == std::string::npos) {
    const size_t c = s.find(',');
    if (c != std::string::npos) s[c] = '.';
  }
  return s;
}

bool coordinate_error(std::string_view s) {
  // An empty field and a lone minus are beginnings of an input, so they are not marked while the
  // user types.
  if (s.empty() || s == "-") return false;
  if (s.find('.') != std::string_view::npos && s.find(',') != std::string_view::npos) return true;
  return !parse_float(s).has_value();
}

bool website_error(std::string_view text) {
  std::string s = lower(text);
  if (s.empty()) return false;
  if (!s.starts_with("http://") && !s.starts_with("https://")) s = "http://" + s;
  return contactcard::error_in_url(s) != 0;
}

bool email_error(std::string_view text) {
  return !text.empty() && contactcard::error_in_email(std::string(text)) != 0;
}

bool phone_error(std::string_view reading) {
  return !reading.empty() && contactcard::error_in_phone(std::string(reading)) != 0;
}

std::string textbox_reading(std::string_view area_content) {
  return richentry::escape_newlines(std::string(area_content));
}

// --- geo -----------------------------------------------------------------------------------

std::string format_coordinate(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters, so to_chars fits into the buffer.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

// Gives both numbers with six decimals, so "48,5" and "9" become "48.500000,9.000000". If either
// one cannot be read the result is empty, which compose_geo takes as having no position.
std::string geo_coordinates(std::string_view latitude, std::string_view longitude) {
  auto lat = parse_float(tools::replace_all(latitude, ",", "."));
  auto lon = parse_float(tools::replace_all(longitude, ",", "."));
  if (!lat || !lon) return {};
  return format_coordinate(*lat) + "," + format_coordinate(*lon);
}

GeoParse parse_geo(std::string_view rest) {
  GeoParse g;
  const size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return g;
  g.complete = true;
  g.latitude = std::string(rest.substr(0, comma));
  std::string_view after = rest.substr(comma + 1);
  // The longitude ends at the next separator, and the separator stays with the remainder.
  // "48.5,9.1,100?z=3" gives "48.5", "9.1" and ",100?z=3".
  const size_t end = after.find_first_of(",;?");
  g.longitude = std::string(after.substr(0, end));
  if (end != std::string_view::npos) g.remainder = std::string(after.substr(end));
  return g;
}

std::string compose_geo(std::string_view prefix, std::string_view scheme, std::string_view coordinates,
                        std::string_view remainder) {
  std::string out = compose_uri(prefix, scheme, coordinates);
  // Altitude or parameters from a loaded text mean nothing without a position, so they are left
  // out with it.
  if (!coordinates.empty()) out += remainder;
  return out;
}

// --- SMS ------------------------------------------------------------------------------------

std::string compose_sms(std::string_view prefix, std::string_view scheme, std::string_view number,
                        std::string_view body) {
  // Colons leave the number because parse_sms takes the first one as the start of the body. Colons
  // within the body do no harm.
  std::string out = std::string(prefix) + std::string(scheme) + tools::replace_all(number, ":", "");
  std::string b = drop_final_newline_mark(std::string(body));
  // A body of white space alone adds neither text nor colon.
  if (!strip(b).empty()) out += ":" + b;
  return out;
}

SmsParse parse_sms(std::string_view rest) {
  const size_t colon = rest.find(':');
  // No colon gives no body at all, while "123:" gives an empty one; callers can tell the two
  // apart.
  if (colon == std::string_view::npos) return {std::string(rest), std::nullopt};
  return {std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 1))};
}

// --- e-mail ---------------------------------------------------------------------------------

std::string compose_mailto(std::string_view prefix, std::string_view scheme, std::string_view address,
                           std::string_view subject, std::string_view body,
                           const std::vector<std::string>& other_pairs) {
  // A URI holds no raw line break (and "|n" becomes one in the code): line
  // ends are written as RFC 6068 writes them, and scanner apps keep the text whole.
  auto line_ends = [](const std::string& t) {
    return tools::replace_all(tools::replace_all(t, "|n", "%0D%0A"), "|N", "%0D%0A");
  };
  std::vector<std::string> params;
  // Escaping comes before line_ends, so the percent signs of "%0D%0A" never pass through
  // escape_uri_chars.
  const std::string s = escape_uri_chars(subject);
  if (!strip(s).empty()) params.push_back("subject=" + line_ends(s));
  // The final mark has to go before line_ends runs; afterwards it would be "%0D%0A" and no longer
  // be recognised.
  const std::string b = drop_final_newline_mark(escape_uri_chars(body));
  if (!strip(b).empty()) params.push_back("body=" + line_ends(b));
  // These pairs are still in their coded form from parse_mailto, and escaping them here would code
  // them twice. They always end up behind subject and body, whatever their place was when loaded.
  for (const auto& p : other_pairs) params.push_back(p);
  std::string out = std::string(prefix) + std::string(scheme) + escape_uri_chars(address);
  for (size_t i = 0; i < params.size(); ++i) out += (i == 0 ? "?" : "&") + params[i];
  return out;
}

MailtoParse parse_mailto(std::string_view rest) {
  MailtoParse m;
  const size_t q = rest.find('?');
  // Without a "?" q is npos, and substr then takes the whole text as the address.
  std::string_view address = rest.substr(0, q);
  if (!address.empty()) m.address = percent_decode(address);
  if (q == std::string_view::npos) return m;
  for (auto& p : query_pairs(rest)) {
    // "%0D%0A" (as composed), "%0A" and raw line feeds alike end a line;
    // "|n" stays as it was written.
    if (p.key == "subject") {
      m.subject = richentry::escape_newlines(p.value);
    } else if (p.key == "body") {
      m.body = richentry::escape_newlines(p.value);
    } else if (!p.raw.empty()) {
      m.other_pairs.push_back(p.raw);  // cc, bcc ...: written back as they stood
    }
  }
  return m;
}

// --- vCard ----------------------------------------------------------------------------------

bool vcard_checks(std::string_view s) { return starts_with_nocase(s, "begin:vcard"); }

std::string compose_vcard(const contactcard::Record& record) {
  // Stripping first keeps the line end after the last vCard line from turning into a mark.
  return richentry::escape_newlines(strip(contactcard::dumps(record)));
}

contactcard::LoadResult parse_vcard(std::string_view data) {
  std::string text = richentry::unescape_newlines(std::string(data));
  // Both spellings of the ampersand entity are undone, the second being the one whose semicolon
  // carries a vCard backslash. Line ends are restored first, so the loader sees real lines.
  text = tools::replace_all(text, "&amp;", "&");
  text = tools::replace_all(text, "&amp\\;", "&");
  return contactcard::loads(tools::Value(text));
}

// Removes a character that was cut in the middle. If the text ends in E2 82, the first two bytes
// of a euro sign, the loop passes 82, finds that E2 needs three bytes but has two, and drops both.
std::string drop_incomplete_utf8_tail(std::string bytes) {
  // The lead byte of the last sequence lies within the last four bytes.
  const size_t n = bytes.size();
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (need == 0 || need <= back) return bytes;  // complete, or no UTF-8 lead byte
    std::string cut = bytes.substr(0, n - back);
    // Cuts only if the rest is valid UTF-8. In a single-byte encoding the same last byte may be a
    // whole letter, so such a text stays as it is.
    return tools::is_valid_utf8(cut) ? cut : bytes;
  }
  return bytes;
}

std::string read_vcard_file(const std::string& filename, std::size_t limit) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(filename.c_str(), "rb"), &std::fclose);
  if (!f) {
    // errno is saved at once, since later calls may change it.
    const int err = errno;
    throw tools::IOError(err, std::strerror(err), filename);
  }
  std::string bytes(limit, '\0');
  const size_t got = std::fread(bytes.data(), 1, limit, f.get());
  if (std::ferror(f.get())) {
    // A stream error does not have to set errno, so EIO stands in for zero.
    const int err = errno ? errno : EIO;
    throw tools::IOError(err, std::strerror(err), filename);
  }
  bytes.resize(got);
  // Only a read that filled the limit can have split a character; a shorter one reached the end of
  // the file.
  if (got == limit) bytes = drop_incomplete_utf8_tail(std::move(bytes));
  return bytes;
}

std::string vcard_status_message(int status) {
  // Status 1 stands for a partial load; every other value gets the message for a complete failure,
  // so call this only after an error.
  const std::string head = status == 1 ? "vCard load error: not all data could be decoded.\n"
                                       : "vCard load error: data could not be decoded.\n";
  return head + std::string(VCARD_PERSIST_HINT);
}

}  // namespace recordsheet
