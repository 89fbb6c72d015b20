// The contact record: checks, normalisation, cleaning, validation, comparison.
#include <algorithm>
#include <vector>

#include "contactcard/contactcard.h"
#include "tools/text.h"

namespace contactcard {

namespace {

// Hand-written ASCII tests: they ignore the locale, and bytes from 0x80 up, negative where char is
// signed, simply fail them.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_digit(c) || is_alpha(c); }
bool is_ldh(char c) { return is_alnum(c) || c == '-'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds the text alone, so word must be given in lower case. The min keeps the subtraction from
// wrapping when at lies past the end.
bool starts_with_ci(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - std::min(at, s.size()) < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower(s[at + i]) != word[i]) return false;
  return true;
}

// Text as characters: code points of valid UTF-8, else one a byte.
std::u32string chars(const std::string& s) {
  // Text that is not valid UTF-8 can still be checked: each of its bytes counts as one character.
  if (tools::is_valid_utf8(s)) return tools::utf8_to_u32(s);
  std::u32string r;
  for (unsigned char c : s) r.push_back(c);
  return r;
}

size_t char_count(const std::string& s) { return tools::is_valid_utf8(s) ? tools::utf8_length(s) : s.size(); }

// One pass from left to right; what closes up after a removal is not looked at again, so taking
// "(0)" out of "((0)0)" leaves "(0)". An empty `what` would match without advancing and loop
// forever.
void remove_all(std::string& s, std::string_view what) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, what.size(), what) == 0) {
      i += what.size();
    } else {
      out.push_back(s[i]);
      ++i;
    }
  }
  s = std::move(out);
}

const char* const kWrongType = "Wrong data type (neither str nor unicode).";

// The text of a record value for checks and messages.
std::string text_of(const tools::Value& v) {
  if (v.is(tools::Kind::Text)) return v.as_text();
  if (v.is(tools::Kind::Bytes)) return v.as_bytes().data;
  if (v.is_none()) return "";
  return v.str();
}

// An absent key throws tools::KeyError, so validate_record needs a record with its fields present,
// such as clean_record returns.
const tools::Value& field(const Record& r, const std::string& key) {
  auto it = r.find(key);
  if (it == r.end()) throw tools::KeyError(key);
  return it->second;
}

}  // namespace

std::string header_to_key(std::string_view title) {
  std::string k;
  for (size_t i = 0; i < title.size(); ++i) {
    // Position 0 is that of the title before blanks are dropped: "First Name" gives "firstName".
    if (title[i] == ' ') continue;
    k.push_back(i == 0 ? lower(title[i]) : title[i]);
  }
  return k;
}

// The pattern's components in one forward pass: every way the host can end
// is tried against the rest, which is decided in constant time from tables
// built once per text, so the matcher needs no recursion and linear time.
bool url_matches(std::string_view s) {
  const size_t n = s.size();
  size_t p;
  if (starts_with_ci(s, 0, "http")) p = 4;
  else if (starts_with_ci(s, 0, "ftp")) p = 3;
  else return false;
  if (p < n && lower(s[p]) == 's') ++p;
  // p is at most n here, so substr cannot throw; a text that ends too early just compares unequal.
  if (s.substr(p, 3) != "://") return false;
  const size_t host = p + 3;

  // nextWs[i]: the first white-space position at or after i (n when none).
  std::vector<size_t> nextWs(n + 2, n);
  // Filled from the right, each entry from its neighbour. The two spare entries keep index i + 1
  // valid for callers at the last character.
  for (size_t i = n; i-- > 0;) nextWs[i] = is_space(s[i]) ? i : nextWs[i + 1];

  // The end anchor: the end of the text, or just before one final line feed.
  auto at_end = [&](size_t i) { return i == n || (i + 1 == n && s[i] == '\n'); };
  // (?:/?|[/?]\S+)$
  auto path_ok = [&](size_t i) {
    if (at_end(i)) return true;
    if (i >= n) return false;
    if (s[i] == '/' && at_end(i + 1)) return true;
    if (s[i] == '/' || s[i] == '?') {
      size_t w = nextWs[i + 1];  // \S+ may stop anywhere before w
      // At least one character must follow the slash or question mark, and the first white space
      // must be the end or the final line feed. In "/a b" w is 2 and n is 4, so it fails; in
      // "/a\n" w is 2 and n is 3, so it passes.
      return w >= i + 2 && (w == n || (w + 1 == n && s[w] == '\n'));
    }
    return false;
  };
  // (?::\d+)? then the path
  auto tail_ok = [&](size_t i) {
    if (path_ok(i)) return true;
    if (i < n && s[i] == ':') {
      size_t d = i + 1;
      while (d < n && is_digit(s[d])) ++d;
      // One digit at least must follow the colon. The longest run of digits is the one end worth
      // trying.
      return d >= i + 2 && path_ok(d);  // inside the digits the path can't start
    }
    return false;
  };

  // A failed tail does not reject the text yet: "localhost.com" still matches below as a label and
  // a top-level label.
  if (starts_with_ci(s, host, "localhost") && tail_ok(host + 9)) return true;

  // Four groups of 1 to 3 digits.
  {
    std::vector<size_t> cur{host};
    for (int g = 0; g < 4 && !cur.empty(); ++g) {
      std::vector<size_t> next;
      for (size_t q : cur)
        for (size_t len = 1; len <= 3 && q + len <= n && is_digit(s[q + len - 1]); ++len) {
          size_t e = q + len;
          if (g < 3) {
            if (e < n && s[e] == '.') next.push_back(e + 1);
          } else {
            next.push_back(e);
          }
        }
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      cur = std::move(next);
    }
    for (size_t e : cur)
      if (tail_ok(e)) return true;
  }

  // One or more labels each followed by ".", then the top-level label.
  std::vector<char> afterDot(n + 2, 0);
  // afterDot[i] says that i follows one or more complete labels and their dot. Marks are set ahead
  // of i, so one pass reaches them all. The host start is not marked, which is why a single label
  // without a dot cannot serve as the top-level label.
  for (size_t i = host; i < n; ++i) {
    if (!(i == host || afterDot[i]) || !is_alnum(s[i])) continue;
    // j is the end of the label, exclusive. A label has 1 to 63 characters and begins and ends
    // with a letter or digit: "a-b." sets a mark, "a-." does not.
    for (size_t j = i + 1; j <= std::min(n, i + 63) && is_ldh(s[j - 1]); ++j)
      if (is_alnum(s[j - 1]) && j < n && s[j] == '.') afterDot[j + 1] = 1;
  }
  // [A-Z]{2,6}\.? is contained in [A-Z0-9-]{2,}\.?, so the second form decides.
  for (size_t i = host; i <= n; ++i) {
    if (!afterDot[i]) continue;
    size_t r = i;
    while (r < n && is_ldh(s[r])) ++r;
    for (size_t j = i + 2; j <= r; ++j) {
      if (tail_ok(j)) return true;
      if (j < n && s[j] == '.' && tail_ok(j + 1)) return true;
    }
  }
  return false;
}

int error_in_url(const std::string& text) { return url_matches(text) ? 0 : 1; }

int error_in_email(const std::string& text) {
  // Counting characters instead of bytes keeps the length rules independent of the encoding; a
  // letter outside ASCII is reported as 10 at the end, once the other rules have passed.
  const std::u32string s = chars(text);
  if (s.size() < 6) return 1;
  size_t at = s.find(U'@');
  if (at == std::u32string::npos || at == 0) return 2;
  // Looks at the last dot of the whole text: in "a.b@cde" it is at 1, which gives 3.
  size_t dot = s.rfind(U'.');
  if (dot == std::u32string::npos || dot < 3) return 3;
  // Past this check the first "@" is the sole one, so domain holds everything behind it.
  if (std::count(s.begin(), s.end(), U'@') != 1) return 4;
  const std::u32string domain = s.substr(at + 1);
  if (domain.size() < 3) return 6;
  size_t ddot = domain.find(U'.');
  if (ddot == std::u32string::npos || ddot == 0) return 7;
  size_t last = domain.rfind(U'.');
  if (domain.size() - last - 1 < 2) return 8;
  // last is at least 1 because code 7 has ruled out a leading dot, so last - 1 cannot wrap. The
  // label before the last dot must not be empty: the domain "b..de" has last 2 and prev 1, hence
  // before 0 and code 9.
  size_t prev = domain.rfind(U'.', last - 1);
  size_t before = prev == std::u32string::npos ? last : last - prev - 1;
  if (before == 0) return 9;
  // The range test must come before the cast, which keeps the low byte: U+0161 would otherwise
  // pass as "a".
  for (char32_t c : s)
    if (c >= 0x80 || EMAIL_CHARS.find(static_cast<char>(c)) == std::string_view::npos) return 10;
  return 0;
}

std::string normalize_phone(const std::string& phone) {
  std::string s = phone;
  // The order matters: blanks go first, so "( 0 )" is recognised too, and "(0)" goes before the
  // single brackets, or its zero would stay in the number. "+49 (0)30 123" becomes "+4930123".
  for (std::string_view w : {" ", "-", "/", "\\", "(0)", "(", ")", "'", "\""}) remove_all(s, w);
  // Done after the separators are gone, so that "0 049" is seen as "0049" and becomes "+49".
  if (s.rfind("00", 0) == 0) s = "+" + s.substr(2);
  return s;
}

int error_in_phone(const std::string& text) {
  // Normalises by itself, so a number may be passed as typed: "0049 171" is checked as "+49171".
  std::string s = normalize_phone(text);
  // The plus sign counts, so "+12" is the shortest number accepted. The check also makes s[0]
  // below valid.
  if (char_count(s) < 3) return 1;
  if (s[0] != '+') return 1;
  if (std::count(s.begin(), s.end(), '+') > 1) return 2;
  // Digits; "," is a pause before an extension ("+14186569254,102"), so it
  // stands between digits.
  for (size_t i = 1; i < s.size(); ++i)
    if (!is_digit(s[i]) && !(s[i] == ',' && i > 1 && i + 1 < s.size())) return 5;
  return 0;
}

std::string normalize_url(const std::string& url) {
  if (url.empty()) return url;
  if (starts_with_ci(url, 0, "http://") || starts_with_ci(url, 0, "https://")) return url;
  return "http://" + url;  // also before another scheme: "ftp://host" → "http://ftp://host"
}

std::optional<std::string> normalize_url(const std::optional<std::string>& url) {
  if (!url) return url;
  // The dereferenced text selects the std::string overload, so this is no recursion.
  return normalize_url(*url);
}

void ensure_field(Record& record, const std::string& key) {
  auto it = record.find(key);
  if (it == record.end()) record.emplace(key, std::string());
  else if (it->second.is_none()) it->second = std::string();
}

Record clean_record(const Record& record) {
  Record r = record;
  // Comes before the loop, so that the added fields are cleaned with the others and the lookups at
  // the end find their keys.
  for (auto k : VCARD_KEYS) ensure_field(r, std::string(k));
  // Walks keys beyond the 27 as well: a "filename" is stripped and checked like any field.
  for (auto& [key, v] : r) {
    if (v.is_none()) v = std::string();
    const bool bytes = v.is(tools::Kind::Bytes);
    if (!bytes && !v.is(tools::Kind::Text)) throw tools::Exception(kWrongType);
    std::string s = bytes ? v.as_bytes().data : v.as_text();
    size_t b = s.find_first_not_of(' ');
    // Strips the blank character alone; tabs and line breaks at the ends stay. "  ab " has b 2 and
    // last position 3, so two characters are kept.
    s = b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
    if (!tools::is_valid_utf8(s))
      throw tools::UnicodeDecodeError("'utf-8' codec can't decode the value of " + key);
    // Bytes become text here, which the as_text calls below rely on.
    v = std::move(s);
  }
  for (const char* k : {"telHome", "telWork", "fax", "mobile"}) r[k] = normalize_phone(r[k].as_text());
  r["website"] = normalize_url(r["website"].as_text());
  return r;
}

tools::Bytes to_utf8(const tools::Value& v) {
  if (v.is(tools::Kind::Text)) return tools::Bytes(v.as_text());
  if (v.is(tools::Kind::Bytes)) return v.as_bytes();
  return tools::Bytes(v.str());
}

void validate_record(const Record& record) {
  for (const auto& [key, v] : record) {
    (void)v;
    // Stricter than clean_record, which keeps other keys: a batch row that still holds "filename"
    // throws here.
    if (std::find(VCARD_KEYS.begin(), VCARD_KEYS.end(), key) == VCARD_KEYS.end())
      throw tools::Exception("Key " + key + " not in known headers.");
  }
  const tools::Value& email = field(record, "eMail");
  if (email.truthy()) {
    int code = error_in_email(text_of(email));
    if (code) throw tools::Exception("Field eMail is invalid (" + std::to_string(code) + "):" + to_utf8(email).data);
  }
  const tools::Value& first = field(record, "firstName");
  // Catches the empty text alone. None or a text of blanks passes unless clean_record has run
  // first and turned it into the empty text.
  if (first.is(tools::Kind::Text) && first.as_text().empty()) throw tools::Exception("Field First_Name must not be empty.");
  // Record key and the name used in the message. The order decides which number is reported when
  // several are invalid.
  const std::pair<const char*, const char*> phones[] = {
      {"telWork", "telWork"}, {"telHome", "telHome"}, {"fax", "Fax"}, {"mobile", "Mobile"}};
  for (auto [key, label] : phones) {
    const tools::Value& v = field(record, key);
    if (v.truthy() && error_in_phone(text_of(v)))
      throw tools::Exception(std::string("Field ") + label + " is invalid: " + to_utf8(v).data);
  }
  const tools::Value& web = field(record, "website");
  if (web.truthy() && error_in_url(text_of(web))) throw tools::Exception("Field Website is invalid: " + to_utf8(web).data);
}

tools::Value compare_records(const Record& first, const Record& second) {
  // The second walk finds keys that first lacks; the keys both hold were already found equal in
  // the first walk.
  for (const Record* walk : {&first, &second})
    for (const auto& [key, v] : *walk) {
      (void)v;
      auto a = first.find(key), b = second.find(key);
      if (a == first.end() || b == second.end()) return tools::Value(1);
      if (a->second != b->second) return tools::Value(key);
    }
  return tools::Value(0);
}

}  // namespace contactcard
