// The contact record of the vCard features: 27 named fields, the batch column
// names, the checks of e-mail address, phone number and URL, the cleaning of a
// record into complete text values, and the record's vCard 2.1 text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/value.h"
#include "vcard/vcard.h"

namespace contactcard {

// Record key → value: none, text, or bytes holding UTF-8 text. A record may
// hold keys beyond the 27 record keys (a batch row also holds "filename").
using Record = tools::Map;

// Column titles of the 27 fields, in order.
inline constexpr std::array<std::string_view, 27> headers = {
    "eMail",       "FirstName", "Prefix",   "Suffix",   "LastName",     "JobTitle",        "telWork",
    "telHome",     "Fax",       "Mobile",   "Organisation", "Website",  "PostBox",         "ExtendedAddress",
    "Street",      "PostalCode", "City",    "Province", "Country",      "PostBox2",        "ExtendedAddress2",
    "Street2",     "PostalCode2", "City2",  "Province2", "Country2",    "Note"};

// The record keys: each title with its first character lower-cased and every
// blank removed (checked against `headers` at compile time below).
inline constexpr std::array<std::string_view, 27> VCARD_KEYS = {
    "eMail",       "firstName", "prefix",   "suffix",   "lastName",     "jobTitle",        "telWork",
    "telHome",     "fax",       "mobile",   "organisation", "website",  "postBox",         "extendedAddress",
    "street",      "postalCode", "city",    "province", "country",      "postBox2",        "extendedAddress2",
    "street2",     "postalCode2", "city2",  "province2", "country2",    "note"};

inline constexpr std::string_view KEY_FILENAME = "filename";
inline constexpr std::string_view KEY_QRDATA = "qrdata";
inline constexpr std::string_view KEY_EMAIL = "eMail";

// Expected headers of a plain-data batch sheet and of a vCard batch sheet.
inline constexpr std::array<std::string_view, 2> DATA_COLUMNS = {KEY_FILENAME, KEY_QRDATA};
inline constexpr std::array<std::string_view, 28> VCARD_COLUMNS = [] {
  std::array<std::string_view, 28> a{};
  a[0] = KEY_FILENAME;
  for (size_t i = 0; i < VCARD_KEYS.size(); ++i) a[i + 1] = VCARD_KEYS[i];
  return a;
}();

// The record key a column title stands for (first character lower-cased, blanks removed).
std::string header_to_key(std::string_view title);

namespace detail {
constexpr bool keys_follow_headers() {
  for (size_t i = 0; i < headers.size(); ++i) {
    std::string_view h = headers[i], k = VCARD_KEYS[i];
    size_t j = 0;
    for (size_t n = 0; n < h.size(); ++n) {
      char c = h[n];
      if (c == ' ') continue;
      if (n == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (j >= k.size() || k[j] != c) return false;
      ++j;
    }
    if (j != k.size()) return false;
  }
  return true;
}
static_assert(keys_follow_headers(), "VCARD_KEYS must be derived from headers");
}  // namespace detail

// The URL check's pattern (matched case-insensitively). error_in_url runs a
// non-recursive matcher of its components rather than a regex engine: the
// backtracking engines overflow their stack on long texts, and the end anchor
// must also match just before one final line feed.
inline constexpr std::string_view URL_PATTERN =
    "^(?:http|ftp)s?://(?:(?:[A-Z0-9](?:[A-Z0-9-]{0,61}[A-Z0-9])?\\.)+(?:[A-Z]{2,6}\\.?|[A-Z0-9-]{2,}\\.?)|"
    "localhost|\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})(?::\\d+)?(?:/?|[/?]\\S+)$";

// Characters allowed in an e-mail address (66).
inline constexpr std::string_view EMAIL_CHARS =
    "-_.@abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Whether the whole text matches URL_PATTERN.
bool url_matches(std::string_view text);

// The checks: 0 valid, another code names the first rule that failed.
int error_in_url(const std::string& text);    // 0 or 1
int error_in_email(const std::string& text);  // 0, 1 to 4, 6 to 10
int error_in_phone(const std::string& text);  // 0, 1, 2 or 5; "," may stand between digits

std::optional<std::string> normalize_url(const std::optional<std::string>& url);
std::string normalize_url(const std::string& url);
std::string normalize_phone(const std::string& phone);

// Adds the key with the empty text, or replaces none by the empty text.
void ensure_field(Record& record, const std::string& key);

// A new record holding every record key, every value text stripped of blanks
// at both ends, phone numbers and website normalised. Throws tools::Exception
// "Wrong data type (neither str nor unicode)." for a value of another kind and
// tools::UnicodeDecodeError for a value that is not UTF-8.
Record clean_record(const Record& record);

// A text as its UTF-8 bytes; other values as their text form.
tools::Bytes to_utf8(const tools::Value& v);

// Raises tools::Exception with the text of the first failed check.
void validate_record(const Record& record);

// 0 when both records hold the same keys and values; else the first differing
// key (text) or 1 for a key that one of them lacks, whichever the walk meets first.
tools::Value compare_records(const Record& first, const Record& second);

// ---- vCard 2.1 text

// The error level of loads: none (read without error), 1 (only the lenient
// read succeeded), 2 (neither read succeeded; no record).
struct LoadResult {
  std::optional<Record> record;
  std::optional<int> level;
  // Set when the text holds more than one card: how many, and that only the
  // first is read. The callers show it to the user.
  std::optional<std::string> warning;
};

// Reads one card (text, or bytes decoded as UTF-8 or else Windows-1252).
// A leading byte-order mark is dropped. A telephone given as a "tel:" URI
// (VALUE=uri, or a 4.0 card's value beginning with "tel:") gives its number,
// an extension kept behind the pause ","; a card without N takes the name
// from FN (last word the last name, the words before it the first name).
LoadResult loads(const tools::Value& s);

// The vCard 2.1 text of the record; the record is not changed.
std::string dumps(const Record& D);

// Adds property `name` with the record's value of `key` when that is not empty.
void add_property(vcard::Card& card, const Record& D, const std::string& key, const std::string& name,
                  const std::optional<std::string>& param = std::nullopt);

struct PropertyQuery {
  std::optional<std::string> subfield = std::nullopt;
  std::vector<std::string> required_types = {};
  std::vector<std::string> excluded_types = {};
  std::optional<int> index = std::nullopt;
};

// The text of the first property `field` that passes the query, line feeds
// as "|n"; none when there is no such property or component.
std::optional<std::string> read_property(const vcard::Card& D, const std::string& field, const PropertyQuery& q = {});

bool contains_all(const std::vector<std::string>& seq, const std::vector<std::string>& items);
bool contains_any(const std::vector<std::string>& seq, const std::vector<std::string>& items);

}  // namespace contactcard
