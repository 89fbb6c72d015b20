/*
 * Checks the way from a record to vCard 2.1 text and back, using texts written in place and
 * fixture files. Most tests load a card, or dump a record and load the result, then compare single
 * fields or whole records. The loaded helper also checks the error level, so a card that needed
 * the lenient read fails its test unless level 1 was expected. Since loads returns cleaned
 * records, expected values are in cleaned form: numbers without separators, line feeds as "|n",
 * absent fields as empty texts.
 */
#include <gtest/gtest.h>

#include "contactcard/contactcard.h"
#include "tools/files.h"

using namespace contactcard;
using tools::Bytes;
using tools::Value;

namespace {

// Each value ends in its own key, so two fields swapped on the way would show. The fields that
// cleaning normalises get values already in the normal form, with different digits for each
// telephone.
Record full_record(const std::string& v) {
  Record r;
  for (auto k : VCARD_KEYS) r[std::string(k)] = Value(v + std::string(k));
  r["eMail"] = "ann@example.com";
  r["telWork"] = "+4930111";
  r["telHome"] = "+4930222";
  r["fax"] = "+4930333";
  r["mobile"] = "+49171444";
  r["website"] = "http://example.com/" + v;
  return r;
}

// By default no level is expected, which means the strict read succeeded. A text without a record
// yields an empty one after the level check.
Record loaded(const std::string& text, std::optional<int> wantLevel = std::nullopt) {
  LoadResult res = loads(Value(text));
  EXPECT_EQ(res.level, wantLevel) << text;
  return res.record ? *res.record : Record{};
}

std::string text(const Record& r, const char* key) { return r.at(key).as_text(); }

std::string fixture(const std::string& name) {
  return tools::read_file(std::string(GLY_TEST_DIR) + "/tests/data/" + name);
}

}  // namespace

TEST(CardText, RoundTripOfEveryField) {
  // Values with escapes, separators, line breaks and characters outside ASCII.
  const std::string values[] = {"plain ", "two|nlines ", "a|b ", "semi;colon ", "back\\slash ", "\\; ",
                                "Grüße ", "=equals ", "cr\r|nlf "};
  for (const auto& v : values) {
    Record r = full_record(v);
    const std::string card = dumps(r);
    // rfind with position 0 tests the beginning of the text.
    ASSERT_EQ(card.rfind("BEGIN:VCARD\r\nVERSION:2.1\r\n", 0), 0u);
    // dumps turns "|n" into a line feed, and the bare "|" of "a|b" must leave in encoded form too.
    EXPECT_EQ(card.find('|'), std::string::npos) << card;
    EXPECT_NE(card.find("\r\nTEL;WORK:+4930111\r\n"), std::string::npos) << card;
    EXPECT_NE(card.find("\r\nTEL;CELL:+49171444\r\n"), std::string::npos) << card;
    LoadResult back = loads(Value(card));
    ASSERT_TRUE(back.record) << card;
    EXPECT_EQ(back.level, std::nullopt);
    // The comparison needs the cleaned record: the website ends in the blank of v, which cleaning
    // strips.
    EXPECT_EQ(*back.record, clean_record(r)) << card;
    EXPECT_EQ(compare_records(*back.record, clean_record(r)), Value(0));
  }
  // The record passed in is left as it was.
  Record r{{"firstName", Value(" Ann ")}};
  // Cleaning would strip " Ann " and add the other keys, so a dumps that worked on its argument
  // would show here.
  Record before = r;
  dumps(r);
  EXPECT_EQ(r, before);
}

TEST(CardText, WhatIsWritten) {
  EXPECT_EQ(dumps({}), "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n");
  Record spaces;
  for (auto k : VCARD_KEYS) spaces[std::string(k)] = "   ";
  spaces["filename"] = "x.png";  // keys outside the record are not written
  EXPECT_EQ(dumps(spaces), "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n");

  // N is written for a suffix alone; the four empty places before it are what make it the suffix.
  EXPECT_EQ(dumps({{"suffix", Value("Jr.")}}), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;Jr.\r\nEND:VCARD\r\n");
  // Shows normalisation on writing: "0049 171" becomes "+49171", "x.de" gains its scheme, and "|n"
  // becomes a line feed, encoded as =0A. The order of properties is that of dumps.
  EXPECT_EQ(dumps({{"note", Value("a|nb")}, {"mobile", Value("0049 171")}, {"website", Value("x.de")}}),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL:+49171\r\nURL:http://x.de\r\n"
            "NOTE;ENCODING=QUOTED-PRINTABLE:a=0Ab\r\nEND:VCARD\r\n");
  // The city stands in the fourth place and the postal code in the sixth, unlike the order of the
  // record keys.
  EXPECT_EQ(dumps({{"street", Value("Main St")}, {"city2", Value("Town")}, {"country", Value("X")}}),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nADR:;;Main St;;;;X\r\nADR:;;;Town;;;\r\nEND:VCARD\r\n");

  // Address 2 alone follows an empty first ADR, so it reads back as address 2.
  EXPECT_EQ(dumps({{"street2", Value("S2")}, {"postalCode2", Value("123")}}),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nADR:;;;;;;\r\nADR:;;S2;;;123;\r\nEND:VCARD\r\n");
  Record r = loaded(dumps({{"street2", Value("S2")}, {"postalCode2", Value("123")}}));
  EXPECT_EQ(text(r, "street"), "");
  EXPECT_EQ(text(r, "street2"), "S2");
  EXPECT_EQ(text(r, "postalCode2"), "123");
}

TEST(CardText, TelephoneRules) {
  auto card = [](const std::string& tels) { return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + tels + "END:VCARD\r\n"; };
  // Each case gives the TEL lines and the four fields expected from them; an empty text means that
  // the field stays empty.
  struct {
    std::string tels;
    const char *work, *home, *fax, *mobile;
  } cases[] = {
      {"TEL:+11\r\n", "+11", "", "", ""},
      {"TEL:+11\r\nTEL;WORK:+22\r\n", "+22", "+11", "", ""},
      {"TEL;WORK:+22\r\nTEL:+11\r\n", "+22", "", "", ""},  // the untyped number is not the first TEL
      {"TEL;WORK;FAX:+33\r\nTEL;WORK:+22\r\n", "", "", "+33", ""},
      {"TEL;HOME;CELL:+44\r\n", "", "", "", "+44"},
      {"TEL;CELL;FAX:+55\r\n", "", "", "+55", ""},
      {"TEL;WORK;VOICE;PREF:+66\r\n", "+66", "", "", ""},
      {"TEL;cell:+77\r\n", "", "", "", "+77"},  // TYPE values are case-insensitive
      {"TEL;HOME:+88\r\nTEL;WORK:+99\r\n", "+99", "+88", "", ""},
      {"TEL:+11\r\nTEL;WORK:+22\r\nTEL;HOME:+33\r\n", "+22", "+33", "", ""},  // general number dropped
      {"TEL;TYPE=WORK,FAX:+12\r\nTEL;TYPE=CELL:+13\r\n", "", "", "+12", "+13"},
  };
  // In the second case WORK takes +22, so the untyped +11 moves on to telHome. In the fourth, the
  // first WORK number is also a FAX, which ends the search, so +22 is not used for telWork.
  for (auto& c : cases) {
    Record r = loaded(card(c.tels));
    EXPECT_EQ(text(r, "telWork"), c.work) << c.tels;
    EXPECT_EQ(text(r, "telHome"), c.home) << c.tels;
    EXPECT_EQ(text(r, "fax"), c.fax) << c.tels;
    EXPECT_EQ(text(r, "mobile"), c.mobile) << c.tels;
  }
}

TEST(CardText, ChoiceOfPropertiesAndLineBreaks) {
  Record r = loaded(
      "BEGIN:VCARD\nVERSION:2.1\nFN:Ignored\nEMAIL;HOME:first@x.de\nEMAIL;WORK:second@x.de\n"
      "ADR:;;S1;C1;;;\nADR:;;S2;C2;;;\nADR:;;S3;C3;;;\nNOTE;ENCODING=QUOTED-PRINTABLE:a=0Db=0D=0Ac=0Ad\n"
      "X-FOO:bar\nEND:VCARD\n");
  // The first EMAIL is taken whatever its TYPE. The card has no N, so its FN goes to lastName,
  // which is not checked here.
  EXPECT_EQ(text(r, "eMail"), "first@x.de");
  EXPECT_EQ(text(r, "street"), "S1");
  // Two addresses are read by position; the third one is dropped.
  EXPECT_EQ(text(r, "city2"), "C2");
  // Line feeds alone become "|n"; carriage returns stay as they are.
  EXPECT_EQ(text(r, "note"), "a\rb\r|nc|nd");
  // X-FOO adds no key, and fields the card lacks are present as empty texts.
  EXPECT_EQ(r.size(), 27u);

  vcard::Card c = vcard::read_one("BEGIN:VCARD\nN:Fam;Giv\nEND:VCARD\n");
  // Property names are found in either case.
  EXPECT_EQ(read_property(c, "n", {.subfield = "given"}), "Giv");
  // A component the property does not have gives none, not the empty text; so does an index past
  // the last property.
  EXPECT_EQ(read_property(c, "N", {.subfield = "suffix"}), std::nullopt);
  EXPECT_EQ(read_property(c, "N", {.index = 1}), std::nullopt);
  EXPECT_EQ(read_property(c, "TEL"), std::nullopt);
  // With no items to look for, contains_all is true and contains_any is false.
  EXPECT_TRUE(contains_all({"A", "B"}, {}));
  EXPECT_FALSE(contains_any({"A", "B"}, {}));
  // The comparison is case-sensitive, so the lower-case "cell" accepted above must already be
  // upper case when the types are compared.
  EXPECT_FALSE(contains_all({"A"}, {"a"}));
}

TEST(CardText, ForeignCards) {
  // 2.1 from a phone: ISO-8859-1 in quoted-printable with soft breaks, raw Latin-1 bytes.
  LoadResult a = loads(Value(Bytes(fixture("foreign21.vcf"))));
  ASSERT_TRUE(a.record);
  EXPECT_EQ(a.level, std::nullopt);
  const Record& r = *a.record;
  EXPECT_EQ(text(r, "lastName"), "Müller");
  EXPECT_EQ(text(r, "firstName"), "Jürgen");
  EXPECT_EQ(text(r, "prefix"), "Dr.");
  EXPECT_EQ(text(r, "organisation"), "Bäckerei");
  EXPECT_EQ(text(r, "telWork"), "+4930123456");
  EXPECT_EQ(text(r, "mobile"), "+491719876543");
  EXPECT_EQ(text(r, "street"), "Hauptstraße 1");
  EXPECT_EQ(text(r, "city"), "München");
  EXPECT_EQ(text(r, "province"), "Bayern");
  EXPECT_EQ(text(r, "postalCode"), "80331");
  EXPECT_EQ(text(r, "country"), "Deutschland");
  // The break in this note is a carriage return and a line feed, so the return remains before
  // "|n".
  EXPECT_EQ(text(r, "note"), "Erste Zeile\r|nZweite Zeile mit einem sehr langen Text äöü");
  EXPECT_EQ(text(r, "eMail"), "juergen@example.de");

  // 3.0 with folding, comma lists of TYPE values and escapes.
  Record s = loaded(fixture("foreign30.vcf"));
  EXPECT_EQ(text(s, "firstName"), "Anna");
  EXPECT_EQ(text(s, "lastName"), "Smith");
  EXPECT_EQ(text(s, "prefix"), "Ms.");
  EXPECT_EQ(text(s, "suffix"), "PhD");
  EXPECT_EQ(text(s, "jobTitle"), "Head of Research and Development");
  EXPECT_EQ(text(s, "telWork"), "+15550100");  // TYPE=work,voice
  EXPECT_EQ(text(s, "telHome"), "+15550199");
  EXPECT_EQ(text(s, "website"), "http://www.example.com");
  EXPECT_EQ(text(s, "extendedAddress"), "Suite 5");
  EXPECT_EQ(text(s, "street"), "1 Main St, Floor 2");
  EXPECT_EQ(text(s, "city"), "Springfield");
  EXPECT_EQ(text(s, "country"), "USA");
  // Here the break is a line feed alone, so no carriage return is left.
  EXPECT_EQ(text(s, "note"), "one|ntwo");
}

TEST(CardText, ErrorLevels) {
  // The line without a colon fails the strict read; the lenient one skips it and still gets the
  // properties around it, hence level 1.
  Record r = loaded("BEGIN:VCARD\nVERSION:2.1\nN:Doe;John\nnot a property line\nEMAIL:j@x.de\nEND:VCARD\n", 1);
  EXPECT_EQ(text(r, "firstName"), "John");
  EXPECT_EQ(text(r, "eMail"), "j@x.de");
  // No text, no card and a card without END: neither read succeeds.
  for (const char* bad : {"", "just text", "BEGIN:VCARD\nN:Doe\n"}) {
    LoadResult res = loads(Value(bad));
    EXPECT_FALSE(res.record) << bad;
    EXPECT_EQ(res.level, 2) << bad;
  }
  // Bytes that are not UTF-8 are read as Windows-1252.
  LoadResult b = loads(Value(Bytes("BEGIN:VCARD\nN:M\xfcller;\x80\nEND:VCARD\n")));
  ASSERT_TRUE(b.record);
  // 0xFC is "ü" and 0x80 is "€" in Windows-1252; in Latin-1 0x80 would be a control character, so
  // the pair tells the two apart.
  EXPECT_EQ(text(*b.record, "lastName"), "Müller");
  EXPECT_EQ(text(*b.record, "firstName"), "€");
  // 0x81 has no character in Windows-1252. Decoding happens before the try block of loads, so the
  // exception reaches the caller instead of becoming a level.
  EXPECT_THROW(loads(Value(Bytes("BEGIN:VCARD\nN:\x81\nEND:VCARD\n"))), tools::UnicodeDecodeError);
}

// The record's second address must stay second when the first is empty. The
// fixture came from the card fuzzer, whose first input byte is no card text.
TEST(CardText, EmptyFirstAddressKeepsThePositions) {
  const std::string card = fixture("hostile/empty-first-address").substr(1);
  Record first = loaded(card);
  // Makes sure the fixture still has the shape under test: first street empty, something in the
  // second address.
  ASSERT_EQ(text(first, "street"), "");
  std::string second;
  for (const char* k : {"postBox2", "extendedAddress2", "street2", "postalCode2", "city2", "province2", "country2"})
    second += text(first, k);
  ASSERT_NE(second, "");
  std::string written = dumps(first);
  Record again = loaded(written);
  EXPECT_EQ(compare_records(first, again), Value(0)) << written;

  // A card without properties gives a record of 27 empty texts, a clean start for setting one
  // field.
  Record r = loaded("BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\n");
  r["city2"] = "Lyon";
  again = loaded(dumps(r));
  EXPECT_EQ(text(again, "city"), "");
  EXPECT_EQ(text(again, "city2"), "Lyon");
}

// Records that changed on the way through dumps and loads (found by the card
// fuzzer; the first input byte is no card text): an organisation ending in an
// escaped ";", and a telephone value "tel:" of a card that holds no URI.
TEST(CardText, RecordsSurviveDumpsAndLoads) {
  struct Case {
    const char* file;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"hostile/org-escaped-semicolon", "organisation", ";"},
      {"hostile/tel-value-with-tel-prefix", "telWork", "tel:"},
  };
  for (const Case& c : cases) {
    Record first = loaded(fixture(c.file).substr(1));
    // The value "tel:" has to survive: read as a URI it would leave an empty number.
    EXPECT_EQ(text(first, c.key), c.value) << c.file;
    const std::string written = dumps(first);
    EXPECT_EQ(compare_records(first, loaded(written)), Value(0)) << c.file << "\n" << written;
  }
  Record r = loaded("BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\n");
  // Semicolons and backslashes, above all at the end, must not be taken for separators or escapes
  // on reading back.
  for (const char* org : {"A;", "A;B", "A\\", "A\\;", "Caf\xC3\xA9;"}) {
    r["organisation"] = org;
    EXPECT_EQ(text(loaded(dumps(r)), "organisation"), org);
  }
  // Clears the last organisation, so the telephone cases depend on telWork alone.
  r["organisation"] = "";
  // dumps writes version 2.1 without VALUE, so "tel:" comes back as plain text; the pause "," is
  // no separator that normalisation removes.
  for (const char* tel : {"tel:+49301234", "+14186569254,102"}) {
    r["telWork"] = tel;
    EXPECT_EQ(text(loaded(dumps(r)), "telWork"), tel);
  }
}
