// The content texts of the editor's pages as plain functions: splitting at a
// scheme, composing it back, URI quoting and query parsing, the field kinds'
// readings and checks, and the compositions and parsings of the geo, SMS,
// e-mail and vCard pages. The pages (pages.h) only move texts between these
// functions and their field widgets, so everything here runs without a display.
//
// A content text is one line: a line end inside it is the two characters "|n".
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contactcard/contactcard.h"

namespace recordsheet {

// --- small text helpers ------------------------------------------------------------

// ASCII letters lowered; every other byte kept, so offsets stay the same.
std::string lower(std::string_view s);
bool starts_with_nocase(std::string_view s, std::string_view head);
// White space removed at both ends (blanks, tabs, line ends, form feeds,
// vertical tabs and the information separators 0x1C-0x1F).
std::string strip(std::string_view s);
// s without one final "|n" when it ends with one.
std::string drop_final_newline_mark(std::string s);

// --- the data-text syntax in what the fields hold --------------------------------------

// The data text reads an escape symbol followed by a letter as a format switch
// or wildcard; a field's text is what the user typed. These turn one into the
// other, leaving the line-end marks "|n" and "|N" (found from the left, as
// richentry's unescaping finds them) alone.
// Every other escape symbol doubled: the code holds it as typed.
std::string escape_data_syntax(std::string_view text, char esc);
// The inverse: a doubled escape symbol read as one; any other is kept as written.
std::string unescape_data_syntax(std::string_view text, char esc);
// prefix, then the escaped text; a final "|" gets a second one, since the
// one-line form drops one final "|" when it is read.
std::string join_escaped(std::string_view prefix, std::string_view text, char esc);
// s with a second "|" when it ends in one: a text box's set and the panel's
// commit (richentry's unescape_newlines) drop one final "|".
std::string keep_final_bar(std::string s);

// --- schemes -------------------------------------------------------------------------

struct UriSplit {
  std::string before;  // the text in front of the scheme
  std::string scheme;  // the scheme as written (empty: not found)
  std::string rest;    // everything after it
};
// The link pages' schemes: an address typed or pasted with one of them brings its own.
inline constexpr std::string_view HTTP_SCHEME = "http://";
inline constexpr std::string_view HTTPS_SCHEME = "https://";
// The http or https scheme the text begins with (any letter case), as written; "" without one.
std::string link_scheme_of(std::string_view text);

// Splits s at the first occurrence of uri (a lower-case scheme), ignoring the
// letter case of s. Without an occurrence: (s, "", "").
UriSplit split_uri(std::string_view s, std::string_view uri);
// loadedUri when it equals uri ignoring case, else uri.
std::string current_uri(std::string_view loadedUri, std::string_view uri);
// prefix + scheme + value; the scheme is left out when value begins with it
// (ignoring case).
std::string compose_uri(std::string_view prefix, std::string_view scheme, std::string_view value);

// "https://" → "http://": the fifth character removed (at most four kept as they are).
std::string loaded_uri_to_http(std::string_view loadedUri);
// "http://" → "https://": "S" after a capital fourth "P", else "s"; shorter texts unchanged.
std::string loaded_uri_to_https(std::string_view loadedUri);

// --- URI quoting and queries --------------------------------------------------------

inline constexpr std::array<char, 5> URI_SPECIAL_CHARS = {'%', ' ', '\\', '#', '&'};
// "%25", "%20", "%5C", "%23", "%26", made from URI_SPECIAL_CHARS.
const std::array<std::string, 5>& URI_SPECIAL_CHARS_QUOTED();
// The five characters replaced by their quoted forms, "%" first.
std::string escape_uri_chars(std::string_view s);

// Every "%" with two hexadecimal digits as its byte; "+" and incomplete
// escapes stay as written.
std::string percent_decode_bytes(std::string_view s);
// Bytes as UTF-8 text: UTF-8 as it is, else Windows-1252, else Latin-1 (so a
// stray escape such as "%81" never fails).
std::string bytes_to_text(const std::string& bytes);
// percent_decode_bytes, then bytes_to_text: "%C3%A4" reads "ä".
std::string percent_decode(std::string_view s);

// One key=value pair of a query, as written and decoded.
struct QueryPair {
  std::string raw;  // the pair as it stood between the "&"
  std::string key;
  std::string value;
};
// The pairs after the first "?" of data, in order (an empty query: one empty pair).
std::vector<QueryPair> query_pairs(std::string_view data);
// The pairs as a map; a later pair of a key replaces the earlier value.
std::map<std::string, std::string> parse_query(std::string_view data);

// --- field kinds ------------------------------------------------------------------------

// The float conversion the coordinate fields use: blanks around ignored, an
// optional sign, digits with at most one point, an optional exponent; inf,
// infinity and nan in any letter case (signed or not).
std::optional<double> parse_float(std::string_view s);
// The coordinate field's reading: without any ".", the first "," becomes ".".
std::string coordinate_reading(std::string_view typed);
// True when a coordinate reading is in error (empty and "-" never are).
bool coordinate_error(std::string_view reading);
// True when a website text is in error ("http://" put in front for the check
// when it has neither scheme; empty never is).
bool website_error(std::string_view text);
bool email_error(std::string_view text);
bool phone_error(std::string_view reading);
// The text box reading of a text area's whole content (with its final line end).
std::string textbox_reading(std::string_view area_content);

// --- geo -----------------------------------------------------------------------------------

// "%.6f" of the C locale, with inf, -inf and nan as the words.
std::string format_coordinate(double v);
// "lat,lon" with six decimals each, or "" when either is no number.
std::string geo_coordinates(std::string_view latitude, std::string_view longitude);

struct GeoParse {
  std::string latitude, longitude;
  // What follows the two numbers ("?z=3", ";u=30", ",100"), composed back
  // after them.
  std::string remainder;
  bool complete = false;  // two parts found
};
GeoParse parse_geo(std::string_view rest);
// prefix + scheme + coordinates (+ remainder when there are coordinates).
std::string compose_geo(std::string_view prefix, std::string_view scheme, std::string_view coordinates,
                        std::string_view remainder);

// --- SMS ------------------------------------------------------------------------------------

// The number without ":", then ":" and the body when it is not blank.
std::string compose_sms(std::string_view prefix, std::string_view scheme, std::string_view number,
                        std::string_view body);
struct SmsParse {
  std::string number;
  std::optional<std::string> body;  // none: the rest held no ":"
};
SmsParse parse_sms(std::string_view rest);

// --- e-mail ---------------------------------------------------------------------------------

// Address, "?subject=...&body=..." and then the other query pairs as they were
// written (cc, bcc ...), in their order. The subject's and the body's line
// ends ("|n") are written "%0D%0A".
std::string compose_mailto(std::string_view prefix, std::string_view scheme, std::string_view address,
                           std::string_view subject, std::string_view body,
                           const std::vector<std::string>& other_pairs = {});
struct MailtoParse {
  std::string address;
  // Line ends as "|n", whether written "|n", "%0D%0A", "%0A" or raw.
  std::optional<std::string> subject;
  std::optional<std::string> body;
  std::vector<std::string> other_pairs;
};
MailtoParse parse_mailto(std::string_view rest);

// --- vCard ----------------------------------------------------------------------------------

inline constexpr std::size_t VCARD_FILE_LIMIT = 5'000'000;

// True when s begins with "begin:vcard" in any letter case (nothing trimmed).
bool vcard_checks(std::string_view s);
// contactcard's vCard of the record, stripped, line ends as "|n".
std::string compose_vcard(const contactcard::Record& record);
// "|n" back to line ends, "&amp;" and "&amp\;" to "&", then contactcard's loads.
contactcard::LoadResult parse_vcard(std::string_view data);

// The first `limit` bytes of a file at most, and when that cut a UTF-8
// character (the rest being UTF-8), without its incomplete trailing bytes.
// Throws tools::IOError when the file cannot be opened or read.
std::string read_vcard_file(const std::string& filename, std::size_t limit = VCARD_FILE_LIMIT);
// The cut itself: drops an incomplete UTF-8 sequence at the end when the text
// before it is valid UTF-8.
std::string drop_incomplete_utf8_tail(std::string bytes);

// The status texts of loading a vCard into the page.
inline constexpr std::string_view VCARD_PERSIST_HINT =
    "Should the problem persist you are welcome to send us the file/text for investigation.";
std::string vcard_status_message(int status);  // 1: partly, 2: not decoded

}  // namespace recordsheet
