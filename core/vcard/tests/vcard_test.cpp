/*
 * Tests the vCard reader and writer through their public interface with GoogleTest. The writer
 * tests mostly serialize a card, read it back and compare the values; the reader tests feed
 * literal card text and check the decoded properties. Several cases run in both strict and lenient
 * mode, to show where the two must agree and where they differ.
 */
#include "vcard/vcard.h"

#include <gtest/gtest.h>

using namespace vcard;

namespace {

// Expects exactly one property of that name. The check is non-fatal, so a static empty property
// stands in when there is none and the test goes on to report. The reference otherwise points into
// c, which has to live as long as it is used; a temporary card lasts to the end of the full
// expression.
const Property& only(const Card& c, const char* name) {
  auto v = c.get(name);
  EXPECT_EQ(v.size(), 1u) << name;
  static Property none;
  return v.empty() ? none : *v[0];
}

}  // namespace

TEST(VcardWriter, WritesWhatTheReaderReadsBack) {
  // Line breaks, "=", "|", tabs and non-ASCII characters force quoted-printable, while ";" and
  // backslashes exercise the escapes. A value ending in a backslash would swallow the separator
  // after it in N or ADR if it weren't escaped.
  const std::vector<std::string> texts = {
      "plain",         "two\nlines",     "crlf\r\nend",  "a=b",        "pipe|n not an escape", "Grüße, 東京",
      "semi;colon",    "back\\slash",    "\\;",          "ends with \\", "tab\tin", " lead and trail ",
      "",
  };
  for (const auto& t : texts) {
    Card c;
    c.add("NOTE").set_value(t);
    // The "fam" prefix makes family and given name differ, so that swapping them would be noticed.
    c.add("N").set_name(t, "fam" + t, "pre", t);
    c.add("ADR").set_address(t, "", t, "c", "r", "code", t);
    c.add("TEL").set_type("WORK").set_value("+4912");
    const std::string out = c.serialize();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    ASSERT_EQ(out.rfind("BEGIN:VCARD\r\nVERSION:2.1\r\n", 0), 0u) << out;
    // One line per property, nothing but printable ASCII, no "|".
    for (size_t i = 0; i < out.size(); ++i) {
      unsigned char ch = static_cast<unsigned char>(out[i]);
      if (ch == '\r') {
        // Reading one past a final "\r" is defined for std::string and gives a null character, so
        // the check fails cleanly. A line feed without "\r" fails the range check below.
        ASSERT_EQ(out[i + 1], '\n');
        ++i;
        continue;
      }
      ASSERT_TRUE(ch >= 0x20 && ch < 0x7F && ch != '|') << out;
    }
    EXPECT_NE(out.find("\r\nTEL;WORK:+4912\r\n"), std::string::npos) << out;

    for (bool lenient : {false, true}) {
      Card back = read_one(out, {.allowQP = true, .ignoreUnreadable = lenient});
      EXPECT_EQ(back.version, "2.1");
      EXPECT_EQ(only(back, "NOTE").text(), t) << out;
      // The lower-case name also checks that get ignores case.
      const Property& n = only(back, "n");
      EXPECT_EQ(n.component("given"), t);
      EXPECT_EQ(n.component("family"), "fam" + t);
      EXPECT_EQ(n.component("additional"), "");
      EXPECT_EQ(n.component("prefix"), "pre");
      EXPECT_EQ(n.component("suffix"), t);
      const Property& a = only(back, "ADR");
      EXPECT_EQ(a.parts, (std::vector<std::string>{t, "", t, "c", "r", "code", t})) << out;
      EXPECT_EQ(only(back, "TEL").types(), std::vector<std::string>{"WORK"});
    }
  }
}

TEST(VcardWriter, QuotedPrintableForms) {
  EXPECT_EQ(qp_encode("a\nb"), "a=0Ab");
  // The blank is encoded because it comes last.
  EXPECT_EQ(qp_encode("x=|y "), "x=3D=7Cy=20");
  EXPECT_EQ(qp_encode("ü"), "=C3=BC");
  Card c;
  c.add("NOTE").set_value("ü\n");
  // The line feed alone would need only the encoding; the "ü" adds the CHARSET.
  EXPECT_EQ(c.serialize(), "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=C3=BC=0A\r\nEND:VCARD\r\n");
}

TEST(VcardReader, Version21WithSoftBreaksAndLatin1) {
  const std::string text =
      "BEGIN:VCARD\n"
      "VERSION:2.1\n"
      "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\n"
      "=FCrgen;;Dr.;\n"
      "TEL;WORK;FAX:+49 1\n"
      "TEL;work:+49 2\n"
      "NOTE;QUOTED-PRINTABLE:line one=0D=0A=\n"
      "line two\n"
      "item1.EMAIL;TYPE=INTERNET:a@b.de\n"
      "END:VCARD\n"
      "BEGIN:VCARD\nN:Second;Card\nEND:VCARD\n";
  Card c = read_one(text);
  // Expecting a single N also proves that the second card in the text is ignored.
  const Property& n = only(c, "N");
  EXPECT_EQ(n.component("family"), "Müller");
  EXPECT_EQ(n.component("given"), "Jürgen");
  EXPECT_EQ(n.component("prefix"), "Dr.");
  // The value ends in ";", so the suffix is present but empty, unlike a component the value
  // doesn't reach.
  EXPECT_EQ(n.component("suffix"), "");
  auto tel = c.get("TEL");
  ASSERT_EQ(tel.size(), 2u);
  EXPECT_EQ(tel[0]->types(), (std::vector<std::string>{"WORK", "FAX"}));
  EXPECT_EQ(tel[1]->types(), std::vector<std::string>{"WORK"});  // TYPE values are case-insensitive
  // "=0D=0A" is data and becomes a line break in the value, while the "=" after it is a soft break
  // that vanishes.
  EXPECT_EQ(only(c, "NOTE").text(), "line one\r\nline two");
  EXPECT_EQ(only(c, "EMAIL").group, "item1");
  EXPECT_EQ(only(c, "EMAIL").types(), std::vector<std::string>{"INTERNET"});
}

TEST(VcardReader, Version30FoldingAndEscapes) {
  const std::string text =
      "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "N:Doe;Jo\\;hn;;;\r\n"
      "NOTE:a long note that is fol\r\n"
      " ded\\, with\\nescapes\r\n"
      "TEL;TYPE=work,voice;TYPE=\"FAX\":+1\r\n"
      "ADR;TYPE=HOME:;;Main St 1;Town\r\n"
      "END:VCARD\r\n";
  Card c = read_one(text);
  EXPECT_EQ(c.version, "3.0");
  EXPECT_EQ(only(c, "N").component("given"), "Jo;hn");
  // Three rules at once: the fold drops its blank ("fol" and "ded" join), "\," becomes a comma and
  // "\n" a line feed.
  EXPECT_EQ(only(c, "NOTE").text(), "a long note that is folded, with\nescapes");
  // The list, the repeated parameter and the quoted value end up in one list, in the order of the
  // text.
  EXPECT_EQ(only(c, "TEL").types(), (std::vector<std::string>{"WORK", "VOICE", "FAX"}));
  const Property& a = only(c, "ADR");
  EXPECT_EQ(a.component("street"), "Main St 1");
  EXPECT_EQ(a.component("city"), "Town");
  EXPECT_EQ(a.component("region"), std::nullopt);  // the value stops before it
  // NOTE isn't structured, so asking for a component gives nullopt.
  EXPECT_EQ(only(c, "NOTE").component("city"), std::nullopt);
}

TEST(VcardReader, StrictFailsWhereLenientSkips) {
  const std::string bad =
      "BEGIN:VCARD\nVERSION:2.1\nthis line has no colon\nNOTE;ENCODING=QUOTED-PRINTABLE:bad=ZZ\n"
      "NOTE;CHARSET=NO-SUCH-SET;ENCODING=QUOTED-PRINTABLE:=41\nEMAIL:x@y.de\nEND:VCARD\n";
  // Strict mode stops at the first bad line, the one without a colon, hence ParseError and not the
  // NativeError of the NOTE lines.
  EXPECT_THROW(read_one(bad), ParseError);
  Card c = read_one(bad, {.allowQP = true, .ignoreUnreadable = true});
  // One NOTE is dropped for its bad hex digits, the other for a character set iconv doesn't know;
  // the EMAIL after them survives.
  EXPECT_TRUE(c.get("NOTE").empty());
  EXPECT_EQ(only(c, "EMAIL").text(), "x@y.de");

  EXPECT_THROW(read_one("garbage\nBEGIN:VCARD\nEND:VCARD\n"), ParseError);
  // allowQP isn't named here and keeps its default of true.
  EXPECT_NO_THROW(read_one("garbage\nBEGIN:VCARD\nEND:VCARD\n", {.ignoreUnreadable = true}));
  for (bool lenient : {false, true}) {
    EXPECT_THROW(read_one("", {.ignoreUnreadable = lenient}), ParseError);
    EXPECT_THROW(read_one("BEGIN:VCARD\nNOTE:x\n", {.ignoreUnreadable = lenient}), ValidateError);
  }
  // Refused as ParseError although "=41" itself would decode; lenient mode would skip the line
  // instead.
  EXPECT_THROW(read_one("BEGIN:VCARD\nNOTE;QUOTED-PRINTABLE:=41\nEND:VCARD\n", {.allowQP = false}), ParseError);
  // A nested card is refused strictly and skipped leniently.
  const std::string nested = "BEGIN:VCARD\nBEGIN:VCARD\nNOTE:inner\nEND:VCARD\nNOTE:outer\nEND:VCARD\n";
  EXPECT_THROW(read_one(nested), ValidateError);
  // The inner END closes just the inner card, so "outer" is still read as part of the first.
  EXPECT_EQ(only(read_one(nested, {.ignoreUnreadable = true}), "NOTE").text(), "outer");
}

TEST(VcardReader, TypeListsOrgAndCardCount) {
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:4.0\r\n"
      "TEL;TYPE=\"work,fax\";TYPE=Cell;type=pref:+1\r\n"
      "ORG:Caf\xC3\xA9 de la Gare;;\r\n"
      "END:VCARD\r\n";
  Card c = read_one(text);
  // Covers a quoted list, mixed-case values and a parameter name in lower case.
  EXPECT_EQ(only(c, "TEL").types(), (std::vector<std::string>{"WORK", "FAX", "CELL", "PREF"}));
  EXPECT_EQ(only(c, "ORG").text(), "Caf\xC3\xA9 de la Gare");
  // Units stay; an escaped ";" at the end is a ";" of the text, in 2.1 too.
  EXPECT_EQ(only(read_one("BEGIN:VCARD\nORG:ACME;Sales;\nEND:VCARD\n"), "ORG").text(), "ACME;Sales");
  // Without a VERSION line the card counts as 2.1.
  EXPECT_EQ(only(read_one("BEGIN:VCARD\nORG:A\\;\nEND:VCARD\n"), "ORG").text(), "A;");
  EXPECT_EQ(only(read_one("BEGIN:VCARD\nVERSION:3.0\nORG:A\\;\nEND:VCARD\n"), "ORG").text(), "A;");
  EXPECT_EQ(only(read_one("BEGIN:VCARD\nORG:A\\\\;\nEND:VCARD\n"), "ORG").text(), "A\\");  // "\\" then a unit

  EXPECT_EQ(count_cards(""), 0u);
  EXPECT_EQ(count_cards(text), 1u);
  // The middle card has a lower-case BEGIN line, and the empty line before it does no harm.
  EXPECT_EQ(count_cards(text + "\nbegin:vcard\nN:x\nEND:VCARD\n" + text), 3u);
  // A card nested in another counts once.
  EXPECT_EQ(count_cards("BEGIN:VCARD\nBEGIN:VCARD\nEND:VCARD\nEND:VCARD\n"), 1u);
}

// The writer escapes ORG as the reader resolves it: every organisation comes
// back as it went in, a ";" or a backslash at its end included.
TEST(VcardWriter, OrganisationRoundTrips) {
  // "A\;" is written with three backslashes before the ";". That odd count keeps the ";" from
  // being dropped as an empty unit, and unescaping gives "A\;" back.
  for (const char* org : {"A;", "A;B", ";", "A\\", "A\\;", "\\;", "A;;", "Caf\xC3\xA9;"}) {
    Card c;
    c.add("ORG").set_value(org);
    const std::string text = c.serialize();
    EXPECT_EQ(only(read_one(text), "ORG").text(), org) << text;
  }
}

// Windows writers start the file with a byte-order mark.
TEST(VcardReader, ByteOrderMarkIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n";
  EXPECT_EQ(only(read_one(bom + card), "FN").text(), "Ann Lee");
  EXPECT_EQ(only(read_one(bom + card, {.ignoreUnreadable = true}), "FN").text(), "Ann Lee");
  EXPECT_EQ(count_cards(bom + card + card), 2u);
  // Only at the very start: one further on is text of its line.
  EXPECT_THROW(read_one(" " + bom + card), ParseError);
}
