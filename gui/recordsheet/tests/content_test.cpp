// The pages' compositions and parsings as plain functions, without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "codedoc/formats.h"
#include "recordsheet/content.h"
#include "richentry/richentry.h"
#include "testkit/tempdir.h"
#include "tools/text.h"

namespace rs = recordsheet;

namespace {

// The scheme is found in any letter case and returned as written. The first match counts:
// "xtel:1tel:2" is cut behind "x", and the second "tel:" stays in the rest. Without a match the
// whole text is in before.
TEST(Scheme, SplitUri) {
  struct Case {
    std::string s, uri, before, scheme, rest;
  } cases[] = {
      {"TEL:+4930", "tel:", "", "TEL:", "+4930"},
      {"xtel:1tel:2", "tel:", "x", "tel:", "1tel:2"},
      {"abc", "tel:", "abc", "", ""},
      {"Tel:", "tel:", "", "Tel:", ""},
      {"", "tel:", "", "", ""},
  };
  for (const auto& c : cases) {
    auto r = rs::split_uri(c.s, c.uri);
    EXPECT_EQ(r.before, c.before) << c.s;
    EXPECT_EQ(r.scheme, c.scheme) << c.s;
    EXPECT_EQ(r.rest, c.rest) << c.s;
  }
}

TEST(Scheme, ComposeKeepsCaseAndNeverDoublesTheScheme) {
  EXPECT_EQ(rs::current_uri("HTTP://", "http://"), "HTTP://");
  EXPECT_EQ(rs::current_uri("", "http://"), "http://");
  // A loaded scheme that is not the page's own is replaced, not kept.
  EXPECT_EQ(rs::current_uri("https://", "http://"), "http://");
  EXPECT_EQ(rs::compose_uri("", "http://", "x"), "http://x");
  EXPECT_EQ(rs::compose_uri("", "http://", "HTTP://x"), "HTTP://x");
  // Only the same scheme is kept from doubling. A foreign one is put behind, which is why the link
  // page deals with such addresses before it composes.
  EXPECT_EQ(rs::compose_uri("", "http://", "https://x"), "http://https://x");
  EXPECT_EQ(rs::compose_uri("abc", "tel:", ""), "abctel:");
}

TEST(Scheme, HttpAndHttpsConversions) {
  const std::pair<std::string, std::string> to_https[] = {
      {"http://", "https://"}, {"HTTP://", "HTTPS://"}, {"HTTp://", "HTTps://"}, {"Http://", "Https://"},
      {"", ""},                {"htt", "htt"}};
  for (auto& [in, out] : to_https) EXPECT_EQ(rs::loaded_uri_to_https(in), out) << in;
  const std::pair<std::string, std::string> to_http[] = {
      {"https://", "http://"}, {"HTTPS://", "HTTP://"}, {"", ""}, {"http", "http"}};
  for (auto& [in, out] : to_http) EXPECT_EQ(rs::loaded_uri_to_http(in), out) << in;
}

TEST(Quoting, EscapeUriChars) {
  // The percent sign has to be first in the list. Replaced after the blank, it would turn the new
  // "%20" into "%2520".
  EXPECT_EQ(rs::URI_SPECIAL_CHARS_QUOTED()[0], "%25");
  EXPECT_EQ(rs::URI_SPECIAL_CHARS_QUOTED()[2], "%5C");
  EXPECT_EQ(rs::escape_uri_chars("100% a\\b#c&d"), "100%25%20a%5Cb%23c%26d");
  EXPECT_EQ(rs::escape_uri_chars("a b%"), "a%20b%25");
  EXPECT_EQ(rs::escape_uri_chars("plain.text@x"), "plain.text@x");
}

// Keys and values are split at the first "=", a repeated key keeps its last value, and "+" is not
// read as a blank.
TEST(Quoting, ParseQuery) {
  auto q = rs::parse_query("?subject=Hi%20there&body=x");
  EXPECT_EQ(q.size(), 2u);
  EXPECT_EQ(q["subject"], "Hi there");
  EXPECT_EQ(q["body"], "x");
  // A text without "?" gives one pair of empty texts, not an empty map.
  auto none = rs::parse_query("no query");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.begin()->first, "");
  EXPECT_EQ(none.begin()->second, "");
  EXPECT_EQ(rs::parse_query("?a=b=c")["a"], "b=c");
  EXPECT_EQ(rs::parse_query("?a=1&a=2")["a"], "2");
  EXPECT_EQ(rs::parse_query("?a+b=c").count("a+b"), 1u);
  EXPECT_EQ(rs::parse_query("?k")["k"], "");
  EXPECT_EQ(rs::parse_query("?k=%4")["k"], "%4");  // incomplete escape as written
}

// Escaped UTF-8 is decoded to bytes first, then read as UTF-8 (cp1252 as fallback).
TEST(Quoting, PercentEscapedUtf8IsNoMojibake) {
  // Two escapes make one character here, so decoding them one by one would give two wrong letters.
  EXPECT_EQ(rs::percent_decode("%C3%A4"), "ä");
  EXPECT_EQ(rs::parse_query("?subject=Gr%C3%BC%C3%9Fe")["subject"], "Grüße");
  EXPECT_EQ(rs::percent_decode("%E4"), "ä");  // not UTF-8: Windows-1252
  EXPECT_EQ(rs::percent_decode("%80"), "€");
  EXPECT_EQ(rs::percent_decode("%81"), "\u0081");  // undefined in cp1252: no failure
  // A plus sign stays a plus sign, and an escape cut short at the end stays as written.
  EXPECT_EQ(rs::percent_decode("a+b%2"), "a+b%2");
}

// A decimal comma is read as a point, but just the first one: "1,000,5" becomes "1.000,5", which
// is then an error. Where a point is already there, the comma stays.
TEST(Fields, Coordinates) {
  EXPECT_EQ(rs::coordinate_reading("48,137"), "48.137");
  EXPECT_EQ(rs::coordinate_reading("1,000,5"), "1.000,5");
  EXPECT_EQ(rs::coordinate_reading("1.000,5"), "1.000,5");
  struct Case {
    std::string reading;
    // An empty field and a lone "-" are no errors, so a number just begun is not marked. Blanks
    // around the number are accepted, a blank inside it is not.
    bool error;
  } cases[] = {{"", false},       {"-", false},        {"48.137", false}, {" 12.5 ", false}, {"1.000,5", true},
               {"12.5.3", true},  {"12a", true},       {"inf", false},    {"-Infinity", false}, {"NaN", false},
               {"1e5", false},    {"1e", true},        {".5", false},     {"5.", false},     {".", true},
               {"+3", false},     {"--3", true},       {"1 2", true}};
  for (const auto& c : cases) EXPECT_EQ(rs::coordinate_error(c.reading), c.error) << c.reading;
}

// An empty text passes all three checks, so a field left blank is not marked.
TEST(Fields, WebsiteEmailPhone) {
  EXPECT_FALSE(rs::website_error(""));
  EXPECT_FALSE(rs::website_error("www.example.org"));  // "http://" put in front for the check
  EXPECT_FALSE(rs::website_error("HTTPS://WWW.EXAMPLE.ORG/x"));
  EXPECT_TRUE(rs::website_error("not a url"));
  EXPECT_FALSE(rs::email_error(""));
  EXPECT_FALSE(rs::email_error("a.b@example.org"));
  EXPECT_TRUE(rs::email_error("a@@b"));
  EXPECT_FALSE(rs::phone_error(""));
  EXPECT_FALSE(rs::phone_error("+4930123"));
  EXPECT_TRUE(rs::phone_error("+49abc"));
}

// A "\r\n" counts as one line end. The newline at the end of the text becomes a mark as well, and
// the compose functions take that one off again.
TEST(Fields, TextBoxReading) {
  EXPECT_EQ(rs::textbox_reading("a\nb\n"), "a|nb|n");
  EXPECT_EQ(rs::textbox_reading("a\r\nb\n"), "a|nb|n");
  EXPECT_EQ(rs::textbox_reading("\n"), "|n");
}

// Coordinates are written with six decimals and a point, whatever was typed. If one of them is
// missing or unreadable, the pair is empty.
TEST(Geo, Compose) {
  EXPECT_EQ(rs::geo_coordinates("10,5", "-20.25"), "10.500000,-20.250000");
  EXPECT_EQ(rs::geo_coordinates("", "1"), "");
  EXPECT_EQ(rs::geo_coordinates("abc", "1"), "");
  EXPECT_EQ(rs::geo_coordinates("inf", "-inf"), "inf,-inf");
  // The sign of a NaN is dropped, and 0.0000015 is rounded to the sixth decimal, giving 0.000002.
  EXPECT_EQ(rs::geo_coordinates("-nan", "0.0000015"), "nan,0.000002");
  // A number too large for a double becomes inf without failing, and a negative zero keeps its
  // sign.
  EXPECT_EQ(rs::geo_coordinates("1e400", "-0"), "inf,-0.000000");
  // Extra parameters mean nothing without a position, so they are not written either.
  EXPECT_EQ(rs::compose_geo("", "geo:", "", ";u=30"), "geo:");
  EXPECT_EQ(rs::compose_geo("p", "GEO:", "1.000000,2.000000", ""), "pGEO:1.000000,2.000000");
}

// The parts the two fields cannot hold stay, in their order, behind the numbers.
TEST(Geo, ParseKeepsTheRemainder) {
  // The last column is what composing the parsed parts gives: the numbers are reformatted, the
  // remainder is unchanged. "12" lacks a longitude, so everything but the scheme stays empty.
  struct Case {
    std::string rest, lat, lon, remainder, composed;
  } cases[] = {
      {"1,2", "1", "2", "", "geo:1.000000,2.000000"},
      {"1,2?z=3", "1", "2", "?z=3", "geo:1.000000,2.000000?z=3"},
      {"1,2;u=30", "1", "2", ";u=30", "geo:1.000000,2.000000;u=30"},
      {"1,2,100;crs=wgs84?z=3", "1", "2", ",100;crs=wgs84?z=3", "geo:1.000000,2.000000,100;crs=wgs84?z=3"},
      {"12", "", "", "", "geo:"},
  };
  for (const auto& c : cases) {
    auto g = rs::parse_geo(c.rest);
    EXPECT_EQ(g.latitude, c.lat) << c.rest;
    EXPECT_EQ(g.longitude, c.lon) << c.rest;
    EXPECT_EQ(g.remainder, c.remainder) << c.rest;
    EXPECT_EQ(rs::compose_geo("", "geo:", rs::geo_coordinates(g.latitude, g.longitude), g.remainder), c.composed);
  }
}

// One final "|n" is taken off the body, so "|n|n" still leaves a line end. A body of blanks counts
// as none and adds no colon. A colon inside the number is removed, because the first colon marks
// where the body begins: "12:34" gives "1234".
TEST(Sms, ComposeAndParse) {
  struct Case {
    std::string number, body, composed;
  } cases[] = {
      {"+12345", "Hi|n", "smsto:+12345:Hi"},     {"+12345", "|n", "smsto:+12345"},
      {"+12345", "   |n", "smsto:+12345"},      {"+12345", "a|nb|n", "smsto:+12345:a|nb"},
      {"+12345", "|n|n", "smsto:+12345:|n"},    {"12:34", "|n", "smsto:1234"},
      {"+12345", "at 10:30|n", "smsto:+12345:at 10:30"},
  };
  for (const auto& c : cases) EXPECT_EQ(rs::compose_sms("", "smsto:", c.number, c.body), c.composed);
  auto p = rs::parse_sms("+12345:at 10:30");
  EXPECT_EQ(p.number, "+12345");
  EXPECT_EQ(p.body, "at 10:30");
  // No colon means no body at all, which differs from an empty one.
  EXPECT_FALSE(rs::parse_sms("+12345").body.has_value());
}

// What a field holds (one line, line ends as "|n") reaches the code as typed:
// escaped, then read as the panel commits it (richentry's unescaping) and as
// the document parses it, with the default escape symbol and another one.
// Reading the escaped text back gives the field's text again.
TEST(DataSyntax, FieldTextsReachTheCodeAsTyped) {
  // In the field a bar right before "n" belongs to the line-end mark, and the other bars are plain
  // characters: "a|||nb|" stands for "a", two bars, a line end, "b" and a bar.
  struct Case {
    std::string field, typed;
  } cases[] = {
      {"|", "|"},
      {"||", "||"},
      {"a|b", "a|b"},
      {"Call|Anna or Tom|0815", "Call|Anna or Tom|0815"},
      {"Tom | Jerry", "Tom | Jerry"},
      {"x|*y|?z|Tw", "x|*y|?z|Tw"},
      {"a|nb", "a\nb"},
      {"||n", "|\n"},
      {"a|||nb|", "a||\nb|"},
      {"#", "#"},
      {"50%#1", "50%#1"},
      {"", ""},
  };
  // The line end is written "|n" under both symbols, while the character that needs doubling
  // changes with the symbol.
  for (const char* esc : {"|", "#"}) {
    const codedoc::FormatSet formats(esc);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(esc) + " " + c.field);
      const std::string& typed = c.typed;
      const std::string composed = rs::join_escaped("", c.field, esc[0]);
      const std::string data = richentry::unescape_newlines(composed);
      EXPECT_EQ(codedoc::clean_data_text(formats, data), typed) << composed;
      // The page is shown the stored text in its one-line form.
      EXPECT_EQ(rs::unescape_data_syntax(richentry::escape_newlines(data), esc[0]), c.field);
    }
  }
  // The prefix is kept as written: its format switch still switches.
  const codedoc::FormatSet formats("|");
  const std::string data = rs::join_escaped("|A", "TEL:1|2", '|');
  EXPECT_EQ(data, "|ATEL:1||2");
  // The switch "|A" is still in the parsed block, while the doubled bar behind the scheme has
  // become a single one.
  EXPECT_EQ(codedoc::SymbolString::parse_blocks(formats, data), (std::vector<std::string>{"|ATEL:1|2"}));
  // Other escapes than a doubled one are read back as written.
  EXPECT_EQ(rs::unescape_data_syntax("|A||b|", '|'), "|A|b|");
  // A bar at the very end is doubled; a text that ends otherwise is returned as it is.
  EXPECT_EQ(rs::keep_final_bar("a|"), "a||");
  EXPECT_EQ(rs::keep_final_bar("a"), "a");
}

// A scheme counts only at the very start and with both slashes. It comes back in the spelling of
// the address, which the panel needs to keep capitals.
TEST(Scheme, LinkSchemeOfAnAddress) {
  for (auto [text, scheme] : {std::pair<std::string, std::string>{"https://x", "https://"},
                              {"HTTP://x", "HTTP://"},
                              {"Https://", "Https://"},
                              {"http:/x", ""},
                              {"x.example/https://", ""},
                              {"", ""}})
    EXPECT_EQ(rs::link_scheme_of(text), scheme) << text;
}

TEST(Mailto, Compose) {
  // One final "|n" is dropped from the body. Subject and body are left out when empty; a subject
  // of blanks is still written, as "%20%20", but a lone tab is not. "|N" counts as a line end like
  // "|n", and every line end becomes "%0D%0A".
  struct Case {
    std::string address, subject, body, composed;
  } cases[] = {
      {"x", "Hi & bye", "|n", "mailto:x?subject=Hi%20%26%20bye"},
      {"x", "", "b|n", "mailto:x?body=b"},
      {"x", "s", "b|n", "mailto:x?subject=s&body=b"},
      {"x", "", "|n", "mailto:x"},
      {"x", "  ", "|n", "mailto:x?subject=%20%20"},
      {"x", "\t", "|n", "mailto:x"},
      {"a b", "", "|n", "mailto:a%20b"},
      {"x", "", "l1|nl2|n", "mailto:x?body=l1%0D%0Al2"},
      {"x", "s", "|n|n", "mailto:x?subject=s&body=%0D%0A"},
      {"x", "", "50% off|n|nBye|n", "mailto:x?body=50%25%20off%0D%0A%0D%0ABye"},
      // A URI holds no raw line end: the subject's are written as the body's.
      {"x", "Hi|nthere", "|n", "mailto:x?subject=Hi%0D%0Athere"},
      {"x", "a|Nb", "c|nd|n", "mailto:x?subject=a%0D%0Ab&body=c%0D%0Ad"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rs::compose_mailto("", "mailto:", c.address, c.subject, c.body), c.composed) << c.composed;
}

// The body's line ends: composed as RFC 6068 writes them; read back from that
// form, from a bare "%0A", from raw line feeds (a scanned code of another
// writer) and from the "|n" of texts written before.
TEST(Mailto, BodyLineEndsRoundTripInEveryForm) {
  // The same four lines, the third one empty, in each of the four spellings; all must be read as
  // one field text.
  for (std::string rest : {"x?body=l1%0D%0Al2%0D%0A%0D%0Al4", "x?body=l1%0Al2%0A%0Al4", "x?body=l1\r\nl2\n\nl4",
                           "x?body=l1|nl2|n|nl4"}) {
    auto m = rs::parse_mailto(rest);
    EXPECT_EQ(m.body, "l1|nl2|n|nl4") << rest;
    // The "|n" is added because a text box ends its reading with one, and composing takes one off.
    EXPECT_EQ(rs::compose_mailto("", "mailto:", m.address, "", *m.body + "|n"), "mailto:x?body=l1%0D%0Al2%0D%0A%0D%0Al4")
        << rest;
  }
  // The subject follows the same rule, although its field has a single line: the line end shows
  // there as "|n".
  for (std::string rest : {"x?subject=Hi%0D%0Athere", "x?subject=Hi%0Athere", "x?subject=Hi\nthere"})
    EXPECT_EQ(rs::parse_mailto(rest).subject, "Hi|nthere") << rest;
  // A percent sign of the body is no line end.
  EXPECT_EQ(rs::parse_mailto("x?body=a%250D%250Ab").body, "a%0D%0Ab");
}

TEST(Mailto, ParseKeepsOtherParametersInOrder) {
  auto m = rs::parse_mailto("x?subject=Hi%20%26%20bye");
  EXPECT_EQ(m.address, "x");
  EXPECT_EQ(m.subject, "Hi & bye");
  EXPECT_FALSE(m.body);

  auto cc = rs::parse_mailto("a@b.c?cc=d@e.f&subject=s&bcc=g@h.i&body=b");
  EXPECT_EQ(cc.subject, "s");
  EXPECT_EQ(cc.body, "b");
  // Subject and body are taken out from between the others, and what is left keeps its order.
  ASSERT_EQ(cc.other_pairs, (std::vector<std::string>{"cc=d@e.f", "bcc=g@h.i"}));
  // Composing does not restore the old places: "cc" stood before the subject and now follows the
  // body.
  EXPECT_EQ(rs::compose_mailto("", "mailto:", cc.address, *cc.subject, *cc.body, cc.other_pairs),
            "mailto:a@b.c?subject=s&body=b&cc=d@e.f&bcc=g@h.i");
  auto only_cc = rs::parse_mailto("a@b.c?cc=d@e.f");
  // With neither subject nor body the first kept parameter takes the "?" itself.
  EXPECT_EQ(rs::compose_mailto("", "mailto:", only_cc.address, "", "|n", only_cc.other_pairs),
            "mailto:a@b.c?cc=d@e.f");

  EXPECT_FALSE(rs::parse_mailto("x?Subject=s").subject);  // keys compared exactly
  auto noaddr = rs::parse_mailto("?subject=s");
  EXPECT_EQ(noaddr.address, "");
  EXPECT_EQ(noaddr.subject, "s");
  EXPECT_EQ(rs::parse_mailto("J%C3%BCrgen@x.de").address, "Jürgen@x.de");
  EXPECT_EQ(rs::parse_mailto("x?body=Gr%C3%BC%C3%9Fe").body, "Grüße");
}

// A byte-order mark in front is refused as well, so the file import has to take it off before this
// check.
TEST(VCard, ChecksOnlyTheVeryStart) {
  for (std::string s : {"BEGIN:VCARD|n", "Begin:vCard", "begin:vcard"}) EXPECT_TRUE(rs::vcard_checks(s)) << s;
  for (std::string s : {" BEGIN:VCARD", "\nBEGIN:VCARD", "\xEF\xBB\xBF" "BEGIN:VCARD", "x BEGIN:VCARD", ""})
    EXPECT_FALSE(rs::vcard_checks(s)) << s;
}

// A phone number is normalised on the way: "0049 30 123" becomes "+4930123", and that is the form
// read back. The line end of the note survives as "|n".
TEST(VCard, ComposeIsOneLineAndParsesBack) {
  contactcard::Record r;
  r["firstName"] = std::string("Ann");
  r["lastName"] = std::string("Lee");
  r["telWork"] = std::string("0049 30 123");
  r["note"] = std::string("a|nb");
  r["organisation"] = std::string("A&B");
  std::string text = rs::compose_vcard(r);
  EXPECT_TRUE(text.starts_with("BEGIN:VCARD|n")) << text;
  // The entry field and the pages work on one line, so a raw line feed must not appear in a
  // composed card.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("+4930123"), std::string::npos) << text;
  auto back = rs::parse_vcard(text);
  ASSERT_TRUE(back.record);
  // No level means that the whole card was decoded.
  EXPECT_FALSE(back.level);
  EXPECT_EQ((*back.record)["firstName"].as_text(), "Ann");
  EXPECT_EQ((*back.record)["telWork"].as_text(), "+4930123");
  EXPECT_EQ((*back.record)["note"].as_text(), "a|nb");

  // A card whose ampersand was written as an entity is read like one with the plain character.
  std::string amp = tools::replace_all(text, "A&B", "A&amp;B");
  EXPECT_EQ((*rs::parse_vcard(amp).record)["organisation"].as_text(), "A&B");

  const std::string empty = rs::compose_vcard(contactcard::Record{});
  EXPECT_TRUE(empty.starts_with("BEGIN:VCARD|n")) << empty;
  // Fields missing from the record leave no empty lines in the card.
  EXPECT_EQ(empty.find("TEL"), std::string::npos);
}

// Level 2 comes together with a missing record. The vCard page relies on that to refuse the text
// and keep its fields.
TEST(VCard, UndecodableTextHasLevel2) {
  auto r = rs::parse_vcard("BEGIN:VCARD|nthis is no vcard");
  EXPECT_FALSE(r.record);
  EXPECT_EQ(r.level, 2);
  EXPECT_EQ(rs::vcard_status_message(2),
            "vCard load error: data could not be decoded.\nShould the problem persist you are welcome to send us "
            "the file/text for investigation.");
  EXPECT_TRUE(rs::vcard_status_message(1).starts_with("vCard load error: not all data could be decoded.\n"));
}

// A cut can leave one, two or three bytes of a character, depending on its length, and all of them
// go. Where the text is not UTF-8 before the tail either, the last byte may be a letter of its own
// and stays.
TEST(VCard, CutAtTheLimitDropsAnIncompleteCharacter) {
  EXPECT_EQ(rs::drop_incomplete_utf8_tail("ab\xC3"), "ab");
  EXPECT_EQ(rs::drop_incomplete_utf8_tail("ab\xE2\x82"), "ab");
  EXPECT_EQ(rs::drop_incomplete_utf8_tail("ab\xF0\x9F\x98"), "ab");
  EXPECT_EQ(rs::drop_incomplete_utf8_tail("ab\xC3\xA4"), "ab\xC3\xA4");  // complete
  EXPECT_EQ(rs::drop_incomplete_utf8_tail("\xE4" "b\xC3"), "\xE4" "b\xC3");  // not UTF-8 anyway: kept
  EXPECT_EQ(rs::drop_incomplete_utf8_tail(""), "");
}

class VCardFile : public testkit::TempDirTest {};

TEST_F(VCardFile, ReadsAtMostTheLimit) {
  // These are 29 bytes, and each "ä" behind them takes two. If an even number of bytes is left up
  // to the limit, the cut falls between two characters; the single "x" then moves all of them by
  // one.
  const std::string head = "BEGIN:VCARD\nVERSION:2.1\nNOTE:";
  std::string body = head;
  while (body.size() < rs::VCARD_FILE_LIMIT + 10) body += "\xC3\xA4";  // "ä"
  // Make the limit fall inside a character.
  if ((rs::VCARD_FILE_LIMIT - head.size()) % 2 == 0) body.insert(head.size(), "x");
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is read. Binary mode keeps the bytes as they are on every platform.
  std::ofstream(file("big.vcf"), std::ios::binary) << body;
  std::string got = rs::read_vcard_file(file("big.vcf"));
  // One byte below the limit: the first half of the character that was cut is dropped.
  EXPECT_EQ(got.size(), rs::VCARD_FILE_LIMIT - 1);
  EXPECT_TRUE(tools::is_valid_utf8(got));  // read as UTF-8, not as cp1252 mojibake
  EXPECT_EQ(rs::bytes_to_text(got), got);

  std::ofstream(file("small.vcf"), std::ios::binary) << "BEGIN:VCARD\nEND:VCARD\n";
  EXPECT_EQ(rs::read_vcard_file(file("small.vcf")), "BEGIN:VCARD\nEND:VCARD\n");
  // The limit can be passed in, and a shorter file is read only up to it.
  EXPECT_EQ(rs::read_vcard_file(file("small.vcf"), 5), "BEGIN");
}

// Reading must throw, not return an empty text, which would look like a file that is no card.
// Error number 2 is "no such file or directory", and the name is carried along for the message.
TEST_F(VCardFile, MissingFileIsAnIOError) {
  try {
    rs::read_vcard_file(file("nope.vcf"));
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
    EXPECT_EQ(e.filename, file("nope.vcf"));
  }
}

}  // namespace
