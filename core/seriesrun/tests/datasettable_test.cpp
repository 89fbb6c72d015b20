#include "seriesrun/datasettable.h"

#include <gtest/gtest.h>

#include "seriesrun/columns.h"
#include "seriesrun/errors.h"

using namespace seriesrun;
using tools::Map;
using tools::Value;

namespace {

const std::vector<std::string> PLAIN = DATA_COLUMNS;

std::vector<std::string> vcard_columns() { return VCARD_COLUMNS; }

DataSetTable plain(std::vector<Map> rows) { return DataSetTable(PLAIN, std::nullopt, std::move(rows)); }

// The text the table raises for these rows, or "" when it builds.
template <class E>
std::string error_of(const std::vector<std::string>& headers, std::vector<Map> rows) {
  try {
    DataSetTable t(headers, std::nullopt, std::move(rows));
  } catch (const E& e) {
    return e.message();
  }
  return "";
}

}  // namespace

TEST(DataSetTable, KeysMatchIgnoringCaseAndOthersAreDropped) {
  auto t = plain({{{"FileName", "a"}, {"QRDATA", "one"}, {"remark", "x"}},
                  {{"FileName", "b"}, {"QRDATA", "two"}, {"remark", "y"}}});
  ASSERT_EQ(t.n, 2);
  EXPECT_EQ(t.rows[0], (DataSet{{"filename", "a"}, {"qrdata", "one"}}));
  EXPECT_EQ(t.rows[1], (DataSet{{"filename", "b"}, {"qrdata", "two"}}));
  EXPECT_FALSE(t.isVCard);
  EXPECT_EQ(t.headers, PLAIN);
}

TEST(DataSetTable, ConstructionErrors) {
  EXPECT_EQ(error_of<EmptyTableError>(PLAIN, {}), "Data file is empty.");
  // A vCard sheet loaded as a plain table: the first missing header is named.
  EXPECT_EQ(error_of<HeaderError>(PLAIN, {{{"filename", "a"}, {"eMail", "a@b.c"}}}),
            "Data file header missing (qrdata). First row must contain fields as in template. (Maybe wrong batch type?)");
  EXPECT_EQ(error_of<HeaderError>(PLAIN, {{{"other", "a"}}}),
            "Data file header missing (filename). First row must contain fields as in template. (Maybe wrong batch type?)");
  // A title with a trailing blank matches nothing.
  EXPECT_EQ(error_of<HeaderError>(PLAIN, {{{"filename ", "a"}, {"qrdata", "x"}}}).substr(0, 37),
            "Data file header missing (filename). ");

  struct Case {
    std::vector<Map> rows;
    std::string text;
  } cases[] = {
      // A default name from a web address loses its scheme, gets "~" for the
      // slash and then fails on the question mark, in row 2.
      {{{{"filename", ""}, {"qrdata", "https://example.com/x?y=1"}}},
       "Filename contains forbidden character(s): example.com~x?y=1 Row: 2"},
      {{{{"filename", "a"}, {"qrdata", "1"}}, {{"filename", "it's"}, {"qrdata", "2"}}},
       "Filename contains forbidden character(s): it's Row: 3"},
      {{{{"filename", "two\nlines"}, {"qrdata", "1"}}}, "Filename contains forbidden character(s): two\nlines Row: 2"},
      // A NUL would cut the name in the C file interface: refused alike.
      {{{{"filename", std::string("a\0b", 3)}, {"qrdata", "1"}}},
       "Filename contains forbidden character(s): " + std::string("a\0b", 3) + " Row: 2"},
      // Row 2's bad character is found before row 3's missing name.
      {{{{"filename", "a:b"}, {"qrdata", "1"}}, {{"filename", ""}, {"qrdata", ""}}},
       "Filename contains forbidden character(s): a:b Row: 2"},
  };
  for (auto& c : cases) EXPECT_EQ(error_of<BadFilenameError>(PLAIN, c.rows), c.text);

  EXPECT_EQ(error_of<EmptyDataError>(PLAIN, {{{"filename", "a"}, {"qrdata", ""}}}), "QR data missing:  row 2");
  // An empty sheet row between filled rows.
  std::vector<Map> gap{{{"filename", "a"}, {"qrdata", "1"}}, {{"filename", "b"}, {"qrdata", "2"}},
                       {{"filename", "c"}, {"qrdata", "3"}}, {{"filename", ""}, {"qrdata", ""}},
                       {{"filename", "e"}, {"qrdata", "5"}}};
  EXPECT_EQ(error_of<EmptyFilenameError>(PLAIN, gap), "Filename missing: row 5");
}

TEST(DataSetTable, VCardTables) {
  auto headers = vcard_columns();
  Map noName{{"filename", ""}, {"eMail", ""}, {"firstName", "Ann"}};
  for (auto& h : headers)
    if (!noName.count(h)) noName[h] = "";
  EXPECT_EQ(error_of<EmptyFilenameError>(headers, {noName}), "Filename missing: row 2");

  Map empty = noName;
  empty["filename"] = "card";
  empty["firstName"] = "";
  EXPECT_EQ(error_of<EmptyDataError>(headers, {empty}), "vCard QR data missing:  row 2");

  Map byMail = noName;
  byMail["eMail"] = "ann@example.com";
  DataSetTable t(headers, std::nullopt, std::vector<Map>{byMail});
  EXPECT_TRUE(t.isVCard);
  EXPECT_EQ(t.rows[0].at("filename"), "ann@example.com");
  EXPECT_EQ(t.rows[0].size(), headers.size());
}

TEST(DataSetTable, CellValuesBecomeText) {
  auto t = plain({{{"filename", 42}, {"qrdata", 2.5}},
                  {{"filename", "b"}, {"qrdata", 1e-5}},
                  {{"filename", "c"}, {"qrdata", 1234567890123.5}},
                  {{"filename", "d"}, {"qrdata", 0.1 + 0.2}}});
  EXPECT_EQ(t.rows[0].at("filename"), "42");
  EXPECT_EQ(t.rows[0].at("qrdata"), "2.5");
  EXPECT_EQ(t.rows[1].at("qrdata"), "1e-05");
  EXPECT_EQ(t.rows[2].at("qrdata"), "1.23456789012e+12");
  EXPECT_EQ(t.rows[3].at("qrdata"), "0.3");
}

TEST(DataSetTable, FileNameCleaning) {
  EXPECT_EQ(DataSetTable::clean_filename("http://a/b\\c"), "a~b~c");
  EXPECT_EQ(DataSetTable::clean_filename("https://x.org/"), "x.org~");
  EXPECT_EQ(DataSetTable::clean_filename("HTTPS://x.org"), "HTTPS:~~x.org");  // capitals stay
  // One pass from left to right: what the removal joins stays.
  EXPECT_EQ(DataSetTable::clean_filename("hthttp://tp://z"), "http:~~z");
  // A slash is accepted once it became "~".
  auto t = plain({{{"filename", "a/b"}, {"qrdata", "1"}}});
  EXPECT_EQ(t.rows[0].at("filename"), "a~b");
}

TEST(DataSetTable, Duplicates) {
  auto t = plain({{{"filename", "Logo"}, {"qrdata", "X"}}, {{"filename", "logo.png"}, {"qrdata", "x"}}});
  EXPECT_TRUE(t.has_duplicates("filename", ".png"));
  EXPECT_FALSE(t.has_duplicates("filename", ".tif"));
  EXPECT_FALSE(t.has_duplicates("filename"));
  EXPECT_TRUE(t.has_duplicate_filenames());
  EXPECT_TRUE(t.has_duplicates("qrdata"));  // letter case ignored
  EXPECT_THROW(t.has_duplicates("eMail"), tools::KeyError);

  auto tif = plain({{{"filename", "Logo"}, {"qrdata", "1"}}, {{"filename", "logo.tif"}, {"qrdata", "2"}}});
  EXPECT_TRUE(tif.has_duplicate_filenames({".tif"}));
  EXPECT_FALSE(tif.has_duplicate_filenames({".png"}));
  auto umlaut = plain({{{"filename", "Über"}, {"qrdata", "1"}}, {{"filename", "über"}, {"qrdata", "2"}}});
  EXPECT_TRUE(umlaut.has_duplicate_filenames());
}

// The check compares the names the writer makes: it appends the extension
// unless the name ends with it in that letter case.
TEST(DataSetTable, DuplicatesAreTheNamesWritten) {
  struct Case {
    const char *a, *b;
    bool png, tif;
  };
  const Case cases[] = {
      {"card", "card.PNG", false, false},    // card.png, card.PNG.png
      {"card", "card.png", true, false},     // card.png twice
      {"card.PNG", "card.PNG.png", true, false},
      {"card.tif", "CARD", false, true},     // card.tif and CARD.tif fold together
      {"card.TIF", "card.tif", true, false},   // card.TIF.png and card.tif.png fold together
  };
  for (const Case& c : cases) {
    auto t = plain({{{"filename", c.a}, {"qrdata", "1"}}, {{"filename", c.b}, {"qrdata", "2"}}});
    EXPECT_EQ(t.has_duplicate_filenames({".png"}), c.png) << c.a << " " << c.b;
    EXPECT_EQ(t.has_duplicate_filenames({".tif"}), c.tif) << c.a << " " << c.b;
  }
  EXPECT_EQ(written_file_name("card.PNG", ".png"), "card.PNG.png");
  EXPECT_EQ(written_file_name("card.png", ".png"), "card.png");
}

// The rows whose file an earlier row's file name takes, as sheet rows (the
// first data set is row 2), each row counted once however many came before.
TEST(DataSetTable, DuplicateFilenameRowsNameEveryLaterRow) {
  struct Case {
    std::vector<const char*> names;
    std::vector<int> png, tif;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {}, {}},
      {{"a", "b", "a", "c", "b", "a"}, {4, 6, 7}, {4, 6, 7}},
      {{"Card", "card", "CARD.png"}, {3, 4}, {3}},  // letter case ignored; card.png is no .tif duplicate
      {{"x.tif", "x", "y"}, {}, {3}},
      {{"x.png", "x", "x.tif"}, {3}, {4}},
  };
  for (const Case& c : cases) {
    std::vector<Map> rows;
    for (size_t k = 0; k < c.names.size(); ++k)
      rows.push_back({{"filename", c.names[k]}, {"qrdata", "data " + std::to_string(k)}});
    auto t = plain(rows);
    SCOPED_TRACE(testing::PrintToString(c.names));
    EXPECT_EQ(t.duplicate_filename_rows(".png"), c.png);
    EXPECT_EQ(t.duplicate_filename_rows(".tif"), c.tif);
    EXPECT_EQ(t.has_duplicate_filenames(), !c.png.empty() || !c.tif.empty());
  }
}

TEST(DataSetTable, IterationIsOnePassUntilReset) {
  auto t = plain({{{"filename", "a"}, {"qrdata", "1"}}, {{"filename", "b"}, {"qrdata", "2"}}});
  std::vector<std::string> seen;
  for (DataSet* d; (d = t.next());) seen.push_back(d->at("filename"));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.next(), nullptr);
  EXPECT_EQ(t.i, 2);
  EXPECT_EQ(t.get_row(0).at("filename"), "a");
  EXPECT_EQ(t.i, 2);
  EXPECT_THROW(t.get_row(2), tools::IndexError);
  t.reset();
  EXPECT_EQ(t.next(), &t.rows[0]);  // the table's own row
  EXPECT_EQ(t.size(), 2);
}

TEST(DataSetTable, FingerprintFollowsContentNamesAndOrder) {
  std::vector<Map> rows{{{"filename", "a"}, {"qrdata", "1"}}, {{"filename", "b"}, {"qrdata", "2"}}};
  auto base = plain(rows).dataHash;
  EXPECT_EQ(plain(rows).dataHash, base);
  auto swapped = rows;
  std::swap(swapped[0], swapped[1]);
  EXPECT_NE(plain(swapped).dataHash, base);
  auto renamed = rows;
  renamed[1]["filename"] = "c";
  EXPECT_NE(plain(renamed).dataHash, base);
  auto changed = rows;
  changed[0]["qrdata"] = "3";
  EXPECT_NE(plain(changed).dataHash, base);
  // Text moved from the content into the file name is a change too.
  std::vector<Map> moved{{{"filename", "1a"}, {"qrdata", "x"}}}, orig{{{"filename", "a"}, {"qrdata", "x1"}}};
  EXPECT_NE(plain(moved).dataHash, plain(orig).dataHash);
}
