// vCard reading and writing. The writer emits vCard 2.1; the reader takes
// 2.1 and the later text forms (3.0, 4.0) as far as one card's properties,
// parameters and values go.
//
// Reading: CRLF or LF line ends, folded lines (a line that begins with a blank
// or tab continues the previous one), quoted-printable values with soft line
// breaks, CHARSET (UTF-8 by default; ISO-8859-1, Windows-1252 and anything
// iconv knows converted to UTF-8), bare parameters (TEL;WORK;FAX) taken as TYPE
// values, every TYPE value in upper case (they are case-insensitive) and every
// TYPE list ("work,voice", quoted or not, repeated TYPE parameters) as its
// single values, structured N and ADR values with "\;" and "\\" escapes, ORG
// without empty trailing units and with those escapes resolved, a leading
// byte-order mark skipped. A strict read fails on an unreadable line; a
// lenient read skips it.
//
// Writing: CRLF line ends, no folding, TYPE values in the bare 2.1 form, ";"
// and "\\" escaped in N, ADR and ORG, and quoted-printable (with
// CHARSET=UTF-8 where needed) for every value that holds a line break, "=",
// "|", a control character or a character outside ASCII, so that the card's
// text stays one line per property.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/errors.h"

namespace vcard {

// The reader's four kinds of failure; callers that treat them alike catch Error.
class Error : public tools::Exception {
 public:
  using Exception::Exception;
  std::string class_name() const override { return "VcardError"; }
};
GLY_DECLARE_ERROR(ParseError, Error);     // the text is no card, or a line can't be read
GLY_DECLARE_ERROR(ValidateError, Error);  // the card's frame is wrong (no END, nested cards)
GLY_DECLARE_ERROR(NativeError, Error);    // a value can't be decoded (encoding, charset)

struct Property {
  std::string group;  // "item1" of "item1.TEL", else empty
  std::string name;   // upper case
  // Parameter name (upper case) → values; bare parameters are under "TYPE".
  std::map<std::string, std::vector<std::string>> params;
  // The decoded value: one element for a simple property, the components of a
  // structured one (N, ADR) with their escapes resolved.
  std::vector<std::string> parts;
  bool structured = false;

  // The TYPE values, empty when there are none.
  const std::vector<std::string>& types() const;
  // The whole value as text (components joined by ";").
  std::string text() const;
  // A named component of N (family, given, additional, prefix, suffix) or ADR
  // (box, extended, street, city, region, code, country); nullopt when the value
  // has no such component.
  std::optional<std::string> component(std::string_view componentName) const;

  // Writer side: one TYPE value, a text, or a structured value.
  Property& set_type(const std::string& type);
  Property& set_value(const std::string& text);
  Property& set_name(const std::string& given, const std::string& family, const std::string& prefix,
                     const std::string& suffix);
  Property& set_address(const std::string& box, const std::string& extended, const std::string& street,
                        const std::string& city, const std::string& region, const std::string& code,
                        const std::string& country);
};

class Card {
 public:
  // The version line the card was read with ("2.1" for a new card).
  std::string version = "2.1";
  std::vector<Property> properties;

  // Properties of one name (any case), in the order of the text.
  std::vector<const Property*> get(std::string_view name) const;
  // Appends a property and hands it back (valid until the next add).
  Property& add(const std::string& name);

  // The text of the card: BEGIN, VERSION:2.1, the properties, END, CRLF line ends.
  std::string serialize() const;
};

struct ReadOptions {
  bool allowQP = true;            // quoted-printable values accepted
  bool ignoreUnreadable = false;  // lenient: skip lines that can't be read
};

// Reads the first card of the text (UTF-8). Text before BEGIN:VCARD is
// allowed only in lenient mode; text after END:VCARD is ignored.
Card read_one(const std::string& text, const ReadOptions& opts = {});

// The number of cards in the text (BEGIN:VCARD lines outside any card).
size_t count_cards(const std::string& text);

// Quoted-printable of the writer ("=0A" for a line feed); exposed for tests.
std::string qp_encode(std::string_view bytes);

}  // namespace vcard
