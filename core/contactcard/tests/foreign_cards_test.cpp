// Cards written by other programs: python3-vobject (tests/data/make_cards.py)
// and hand-typed phone-style 2.1 and 4.0 cards.
#include <gtest/gtest.h>

#include <filesystem>

#include "contactcard/contactcard.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/files.h"

using namespace contactcard;
using tools::Value;

namespace {

LoadResult load_fixture(const std::string& name) {
  return loads(Value(tools::read_file(std::string(GLY_TEST_DIR) + "/tests/data/" + name)));
}

struct Want {
  const char* key;
  const char* value;
};

void expect_fields(const LoadResult& res, std::initializer_list<Want> want) {
  ASSERT_TRUE(res.record);
  EXPECT_EQ(res.level, std::nullopt);
  for (const auto& w : want) EXPECT_EQ(res.record->at(w.key), Value(w.value)) << w.key;
}

}  // namespace

// vobject writes TYPE values in lower case and as lists, ORG with an empty unit,
// and here two cards: the first is read, with a warning that names the count.
TEST(ForeignCards, Vobject30) {
  LoadResult res = load_fixture("vobject30.vcf");
  expect_fields(res, {{"firstName", "Marie"},
                      {"lastName", "Dupont"},
                      {"prefix", "Mme"},
                      {"organisation", "Caf\u00e9 de la Gare"},
                      {"mobile", "+33123456789"},
                      {"telWork", "+33198765432"},
                      {"fax", "+33111111111"},
                      {"telHome", ""},
                      {"eMail", "marie@example.fr"},
                      {"street", "1 rue de la Paix"},
                      {"city", "Paris"},
                      {"postalCode", "75002"},
                      {"country", "France"},
                      {"note", "ligne un|nligne deux"}});
  EXPECT_EQ(res.warning, "The vCard text holds 2 cards; only the first one is read.");
}

TEST(ForeignCards, PhoneStyle21) {
  LoadResult res = load_fixture("phone21.vcf");
  expect_fields(res, {{"firstName", "Lena"},
                      {"lastName", "Br\u00fcckner"},
                      {"mobile", "+491712345678"},
                      {"telWork", "0301234"},
                      {"fax", "+49301235"},  // TEL;work;fax
                      {"telHome", "+49309876"},
                      {"organisation", "Caf\u00e9 de la Gare"},
                      {"eMail", "lena@example.de"}});
  EXPECT_EQ(res.warning, std::nullopt);
}

// 4.0: FN without N, tel: URIs with an extension and "." separators.
TEST(ForeignCards, Version40) {
  LoadResult res = load_fixture("card40.vcf");
  expect_fields(res, {{"firstName", "Jean-Luc Marie"},
                      {"lastName", "Picard"},
                      {"organisation", "Example Inc."},
                      {"telWork", "+14185550100,102"},  // the extension behind a pause, not joined
                      {"mobile", "+14185550111"},
                      {"fax", "+14185550199"},
                      {"eMail", "jl@example.com"}});
  EXPECT_EQ(error_in_phone(res.record->at("telWork").as_text()), 0);
}

// The same first card saved with a byte-order mark, as Windows writers do:
// read as text and as the file's bytes.
TEST(ForeignCards, ByteOrderMark) {
  const std::string bytes = tools::read_file(std::string(GLY_TEST_DIR) + "/tests/data/bom30.vcf");
  ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
  for (const Value& v : {Value(bytes), Value(tools::Bytes(bytes))}) {
    LoadResult res = loads(v);
    expect_fields(res, {{"firstName", "Marie"},
                        {"lastName", "Dupont"},
                        {"organisation", "Caf\u00e9 de la Gare"},
                        {"mobile", "+33123456789"},
                        {"eMail", "marie@example.fr"}});
    EXPECT_EQ(res.warning, std::nullopt);
  }
}

// vobject's 4.0 card: tel: URIs, the ";" before the extension escaped.
TEST(ForeignCards, Vobject40TelephoneExtension) {
  LoadResult res = load_fixture("vobject40.vcf");
  expect_fields(res, {{"firstName", "Jean-Luc"},
                      {"lastName", "Picard"},
                      {"telWork", "+14186569254,102"},
                      {"mobile", "+14185550111"},
                      {"eMail", "jl@example.com"}});
  EXPECT_EQ(error_in_phone(res.record->at("telWork").as_text()), 0);
  // Written as the record holds it, and read back the same.
  const std::string written = dumps(*res.record);
  EXPECT_NE(written.find("TEL;WORK:+14186569254,102\r\n"), std::string::npos) << written;
  EXPECT_EQ(compare_records(*res.record, *loads(Value(written)).record), Value(0));
}

// A Latin-1 2.1 card whose note ends a line with CR LF ("=0D=0A") and one
// with LF alone ("=0A"): the record keeps the CR before "|n", the card
// written from it holds both line ends as they came, and python3-vobject
// reads that card's note with the same CR LF and LF.
TEST(ForeignCards, Latin1NoteKeepsCrLfAndLoneLf) {
  LoadResult res = load_fixture("latin21.vcf");
  expect_fields(res, {{"firstName", "J\u00f6rg"}, {"lastName", "M\u00fcller"}, {"note", "Gr\u00fc\u00dfe\r|naus K\u00f6ln|nund Bonn"}});
  const std::string written = dumps(*res.record);
  EXPECT_NE(written.find("\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe=0D=0Aaus K=C3=B6ln=0Aund Bonn\r\n"),
            std::string::npos)
      << written;
  EXPECT_EQ(*loads(Value(written)).record, *res.record);

  const auto dir = testkit::temp_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tools::write_file_atomic((dir / "written.vcf").string(), written);
  int status = 0;
  std::string hex = testkit::command_output("/usr/bin/python3 '" + std::string(GLY_TEST_DIR) +
                                                "/tests/data/vobject_note.py' '" + (dir / "written.vcf").string() + "'",
                                            &status);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0) << hex;
  while (!hex.empty() && hex.back() == '\n') hex.pop_back();
  const std::string note = "Gr\u00fc\u00dfe\r\naus K\u00f6ln\nund Bonn";
  std::string want;
  for (unsigned char c : note) {
    const char* digits = "0123456789abcdef";
    want += digits[c >> 4];
    want += digits[c & 15];
  }
  EXPECT_EQ(hex, want);
}

// Only a URI property's value is a URI: elsewhere "tel:" is text of the number.
TEST(ForeignCards, TelPrefixOutsideAUriIsText) {
  auto tel = [](const std::string& version, const std::string& line) {
    return loads(Value("BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + line + "\r\nEND:VCARD\r\n"))
        .record->at("telWork").as_text();
  };
  EXPECT_EQ(tel("2.1", "TEL;WORK:tel:+49301234"), "tel:+49301234");
  EXPECT_EQ(tel("3.0", "TEL;TYPE=work:tel:+49301234"), "tel:+49301234");
  EXPECT_EQ(tel("3.0", "TEL;TYPE=work;VALUE=uri:tel:+49-30-1234"), "+49301234");
  EXPECT_EQ(tel("4.0", "TEL;TYPE=work:tel:+49.30.1234;ext=5"), "+49301234,5");
}

TEST(ForeignCards, NameFromFnOnlyWithoutN) {
  auto card = [](const std::string& body) {
    return *loads(Value("BEGIN:VCARD\r\nVERSION:4.0\r\n" + body + "END:VCARD\r\n")).record;
  };
  Record one = card("FN:Cher\r\n");
  EXPECT_EQ(one.at("firstName"), Value(""));
  EXPECT_EQ(one.at("lastName"), Value("Cher"));
  // With N present, FN is ignored.
  Record both = card("FN:Ignored Name\r\nN:Fam;Giv;;;\r\n");
  EXPECT_EQ(both.at("firstName"), Value("Giv"));
  EXPECT_EQ(both.at("lastName"), Value("Fam"));
}

// The property reader compares TYPE values exactly: a card built with a
// lower-case value (not through the reader) does not pass "WORK".
TEST(ForeignCards, TypeValuesComparedAsDelivered) {
  vcard::Card c;
  c.add("TEL").set_type("work").set_value("+1");
  EXPECT_EQ(read_property(c, "TEL", {.required_types = {"WORK"}}), std::nullopt);
  EXPECT_EQ(read_property(c, "TEL", {.required_types = {"work"}}), "+1");
}
