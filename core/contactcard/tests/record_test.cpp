/*
 * Checks the plain record functions with fixed inputs: key names, the e-mail, phone and URL
 * checks, cleaning, validation and comparison. The checkers return 0 for a good text and otherwise
 * a code, and the tables pin that code, so the order in which the rules are tried is pinned too.
 * The cleaning and validation tests build on each other, since clean_record supplies the full key
 * set and normalised values that validate_record expects.
 */
#include <gtest/gtest.h>

#include "contactcard/contactcard.h"

using namespace contactcard;
using tools::Bytes;
using tools::Value;

TEST(RecordModel, KeysAndColumns) {
  // ASSERT stops the test here if the key list has another length, because the loop below indexes
  // VCARD_KEYS by a position taken from headers.
  ASSERT_EQ(VCARD_KEYS.size(), 27u);
  for (size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(header_to_key(headers[i]), VCARD_KEYS[i]);
  // Spaces go and the first letter turns lower case, while later capitals and digits stay.
  EXPECT_EQ(header_to_key("Post Box 2"), "postBox2");
  EXPECT_EQ(header_to_key(""), "");
  // The 27 keys with filename put in front, so note, the last key, sits at index 27.
  EXPECT_EQ(VCARD_COLUMNS.size(), 28u);
  EXPECT_EQ(VCARD_COLUMNS[0], "filename");
  EXPECT_EQ(VCARD_COLUMNS[27], "note");
  EXPECT_EQ(DATA_COLUMNS[1], "qrdata");
  EXPECT_EQ(EMAIL_CHARS.size(), 66u);
}

TEST(RecordChecks, Email) {
  struct { const char* text; int code; } cases[] = {
      {"a@b.de", 0},           {"First.Last@Example.COM", 0},
      {"a@b.d", 1},            {"", 1},
      {"@abc.de", 2},          {"abcdefg", 2},
      {"abc@defg", 3},         {"ab.c@defg", 3},
      {"ab@cd@ef.gh", 4},      {"abc.d@ef", 6},
      {"abcd@.ef", 7},         {"abc@de.f", 8},
      {"abc@de..fg", 9},       {"a b@cd.ef", 10},
      {"a+b@cd.ef", 10},       {"äb@cd.ef", 10},
      {"ää@.d", 1},            // characters, not bytes, are counted
  };
  for (auto& c : cases) EXPECT_EQ(error_in_email(c.text), c.code) << c.text;
}

// The check looks at the normalised number: "0049 (0)30 / 123-45" passes because it becomes
// "+493012345", while "030 12345" gives 1 for want of a leading "+". A tab is not removed by the
// normalising and so gives 5.
TEST(RecordChecks, Phone) {
  struct { const char* text; int code; } cases[] = {
      {"0049 (0)30 / 123-45", 0}, {"+12", 0},   {"030 12345", 1}, {"+1", 1}, {"", 1},
      {"+49+30", 2},             {"+49a", 5},  {"+49\t30", 5},   {"+(49) 30", 0},
      // "," is a pause before an extension, between digits only.
      {"+14186569254,102", 0},   {"+1 418,,102", 0}, {"+,12", 5}, {"+12,", 5}, {"+1,", 5},
  };
  for (auto& c : cases) EXPECT_EQ(error_in_phone(c.text), c.code) << c.text;
  struct { const char* in; const char* out; } norm[] = {
      {"  0049 30", "+4930"},       {"+49 (0) 30", "+4930"},   {"(030) 123", "030123"},
      {"0 0 49", "+49"},            {"'+1' \"2\"\\3", "+123"}, {"+0049", "+0049"},
  };
  // Spaces are dropped before the leading "00" is turned into "+", so "0 0 49" gives "+49". Only
  // the exact group "(0)" loses its zero; "(030)" loses just the brackets. A "00" behind a "+"
  // stays.
  for (auto& n : norm) EXPECT_EQ(normalize_phone(n.in), n.out) << n.in;
}

TEST(RecordChecks, NormalizeUrl) {
  EXPECT_EQ(normalize_url(std::string("HTTPS://Example.com")), "HTTPS://Example.com");
  EXPECT_EQ(normalize_url(std::string("http://x.de")), "http://x.de");
  // Only http and https, in either case, count as a scheme here; an absent value stays absent and
  // an empty one stays empty.
  EXPECT_EQ(normalize_url(std::string("ftp://host")), "http://ftp://host");
  EXPECT_EQ(normalize_url(std::string("www.x.de")), "http://www.x.de");
  EXPECT_EQ(normalize_url(std::string("")), "");
  EXPECT_EQ(normalize_url(std::optional<std::string>()), std::nullopt);
}

TEST(RecordChecks, Url) {
  struct { std::string text; int code; } cases[] = {
      {"http://example.com", 0},          {"https://example.com/", 0},
      {"http://example.com\n", 0},        {"http://example.com\n\n", 1},
      {"http://example.com/\n", 0},       {"http://example.com/a b", 1},
      {"http://example.com/path?q=1\n", 0}, {"http://example.com/x\ny", 1},
      {"FTPS://EXAMPLE.COM", 0},          {"http://999.999.999.999", 0},
      {"http://LocalHost:8080/x", 0},     {"http://localhost:", 1},
      {"http://example.c", 1},            {"example.com", 1},
      {"http://exa_mple.com", 1},         {"http://-a.com", 1},
      {"http://a-.com", 1},               {"http://a.com.", 0},
      {"http://a.b-c-d9", 0},             {"http://sub.a.co.uk:1?x", 0},
      {"http://1.2.3.4:80/", 0},          {"http://1.2.3:80", 1},
      {"http://" + std::string(63, 'a') + ".de", 0},
      {"http://" + std::string(64, 'a') + ".de", 1},
      {"http://a.de?", 1},                {"http://a.de/ü", 0},
      {"http://a.de//", 0},               {"http://a.de ", 1},
      {"http://", 1},                     {"", 1},
  };
  for (auto& c : cases) EXPECT_EQ(error_in_url(c.text), c.code) << c.text;

  // Long texts do not crash (a backtracking regex overflows its stack here).
  std::string labels;
  for (int i = 0; i < 50000; ++i) labels += "a.";
  EXPECT_EQ(error_in_url("http://" + labels + "de/" + std::string(100000, 'x')), 0);
  EXPECT_EQ(error_in_url("http://" + labels + "de/" + std::string(100000, 'x') + " "), 1);
  EXPECT_EQ(error_in_url("http://" + labels), 1);
  EXPECT_EQ(error_in_url("http://example.com/" + std::string(200000, '/')), 0);
}

TEST(RecordCleaning, CleanRecord) {
  // An empty input still yields the full key set, with empty texts.
  Record empty = clean_record({});
  ASSERT_EQ(empty.size(), 27u);
  for (auto k : VCARD_KEYS) EXPECT_EQ(empty.at(std::string(k)), Value("")) << k;

  Record in{{"firstName", Value("  Ann\t ")},
            {"note", Value(" a\nb ")},
            {"telWork", Value(" 0049 (0)30 12 ")},
            {"website", Value("ftp://host")},
            {"lastName", Value(Bytes("M\xc3\xbcller "))},
            {"city", Value()},
            {"filename", Value(" x.png ")}};
  // Kept to show that cleaning leaves its argument untouched.
  const Record copy = in;
  Record out = clean_record(in);
  EXPECT_EQ(in, copy);
  // Only spaces are trimmed, so the tab survives and shields nothing but itself: the space behind
  // it is gone.
  EXPECT_EQ(out.at("firstName"), Value("Ann\t"));
  EXPECT_EQ(out.at("note"), Value("a\nb"));
  EXPECT_EQ(out.at("telWork"), Value("+493012"));
  EXPECT_EQ(out.at("website"), Value("http://ftp://host"));  // kept: every other scheme gets http:// in front
  EXPECT_EQ(out.at("lastName"), Value("Müller"));
  EXPECT_EQ(out.at("city"), Value(""));
  EXPECT_EQ(out.at("filename"), Value("x.png"));
  // The 27 keys plus filename, which is carried through although it is not a card key.
  EXPECT_EQ(out.size(), 28u);
  EXPECT_EQ(clean_record(out), out);

  try {
    clean_record({{"note", Value(5)}});
    ADD_FAILURE();
  } catch (const tools::Exception& e) {
    EXPECT_EQ(e.message(), "Wrong data type (neither str nor unicode).");
  }
  // Bytes are decoded as UTF-8, and 0xff can't occur there.
  EXPECT_THROW(clean_record({{"note", Value(Bytes("\xff"))}}), tools::UnicodeDecodeError);
}

TEST(RecordCleaning, ValidateRecord) {
  Record ok = clean_record({{"firstName", Value("Ann")}, {"eMail", Value("ann@example.com")},
                            {"website", Value("example.com")}, {"mobile", Value("+49 171 1")}});
  EXPECT_NO_THROW(validate_record(ok));
  auto message = [](Record r) {
    try {
      // KeyError is caught ahead of the general exception, so a missing key is told apart from a
      // failed check.
      validate_record(r);
    } catch (const tools::KeyError&) {
      return std::string("KeyError");
    } catch (const tools::Exception& e) {
      return e.message();
    }
    return std::string("passed");
  };
  auto with = [&](const char* key, Value v) {
    Record r = ok;
    r[key] = std::move(v);
    return r;
  };
  Record row = ok;
  row["filename"] = "a.png";
  EXPECT_EQ(message(row), "Key filename not in known headers.");
  // Two faults at once: the e-mail is reported before the empty first name.
  Record bad = with("eMail", "ann@xyz");
  bad["firstName"] = "";
  EXPECT_EQ(message(bad), "Field eMail is invalid (3):ann@xyz");
  EXPECT_EQ(message(with("firstName", "")), "Field First_Name must not be empty.");
  // A null first name passes where an empty text fails.
  EXPECT_EQ(message(with("firstName", Value())), "passed");
  // The message quotes the value as it was given, not its normalised form.
  EXPECT_EQ(message(with("telWork", "030 / 12")), "Field telWork is invalid: 030 / 12");
  EXPECT_EQ(message(with("telHome", "1")), "Field telHome is invalid: 1");
  EXPECT_EQ(message(with("fax", "+4+9")), "Field Fax is invalid: +4+9");
  EXPECT_EQ(message(with("mobile", "+49x")), "Field Mobile is invalid: +49x");
  EXPECT_EQ(message(with("website", "example.com")), "Field Website is invalid: example.com");
  Record partial = ok;
  partial.erase("fax");
  EXPECT_EQ(message(partial), "KeyError");
}

TEST(RecordCleaning, CompareAndBytes) {
  Record a{{"a", Value("1")}, {"b", Value("2")}};
  EXPECT_EQ(compare_records(a, a), Value(0));
  Record b{{"a", Value("1")}, {"b", Value("3")}};
  EXPECT_EQ(compare_records(a, b), Value("b"));
  Record c{{"a", Value("1")}};
  // A key that one side lacks gives the number 1, whichever side it is; a differing value gives
  // the key's name.
  EXPECT_EQ(compare_records(a, c), Value(1));
  Record d{{"a", Value("x")}};
  EXPECT_EQ(compare_records(a, d), Value("a"));  // the differing key comes first in the walk
  EXPECT_EQ(compare_records(c, a), Value(1));

  EXPECT_EQ(to_utf8(Value(3)).data, "3");
  EXPECT_EQ(to_utf8(Value("ü")).data, "\xc3\xbc");
  // Bytes pass through undecoded, so even invalid UTF-8 is accepted here, unlike in clean_record.
  EXPECT_EQ(to_utf8(Value(Bytes("\xff"))).data, "\xff");
}
