/*
 * Checks the sheet reader against real workbook files: how it maps headers to columns, numbers
 * data rows, converts cells and reports failures. Most tests open fixtures from the sheetio data
 * folder and compare against values fixed by their content, so editing a fixture means editing the
 * expectations here. One test instead writes a workbook to a temporary directory and reads it
 * back. Each test builds its own readers and shares no state with the others.
 */
#include "sheetread/sheetread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "contactcard/contactcard.h"
#include "testkit/errors.h"

using namespace sheetread;
using tools::Value;

namespace {

std::string data(const char* n) { return std::string(GLY_SOURCE_DIR) + "/core/sheetio/tests/data/" + n; }

using testkit::message_of;

}  // namespace

TEST(SheetReader, HeadersReadFromTheFirstRow) {
  SheetReader r(data("headers.xls"));
  // No header maps to 2, yet phone maps to 3: the values are sheet columns, not positions in the
  // list of headers.
  EXPECT_EQ(r.headers, (Headers{{"name", 0}, {"eMail", 1}, {"phone", 3}, {"2017", 4}}));
  EXPECT_EQ(r.firstRow, 1);
  EXPECT_EQ(r.get(), Value("ann@example.com"));
  EXPECT_EQ(r.get(0, "2017"), Value("7"));
  EXPECT_EQ(r.get_row_dict(0), (RowMap{{"name", Value("Ann")}, {"eMail", Value("ann@example.com")},
                                       {"phone", Value("+4930")}, {"2017", Value("7")}}));
  // Lookup is case-sensitive: the header is spelled eMail, so EMail is not found.
  EXPECT_EQ(message_of<tools::Exception>([&] { r.get(0, "EMail"); }), "Column name not found: EMail");
  EXPECT_EQ(message_of<tools::Exception>([&] { r.get(-1); }), "Invalid row: -1");
  EXPECT_EQ(message_of<tools::Exception>([&] { r.get(1); }), "Invalid row: 1");  // the sheet's row count − 1
  EXPECT_EQ(message_of<tools::Exception>([&] { r.get(5, "nothing"); }), "Invalid row: 5");  // the row first

  // Duplicates are detected without regard to case, while the message keeps the spelling of the
  // sheet.
  EXPECT_EQ(message_of<DuplicateHeaderError>([] { SheetReader(data("headers.xls"), 1); }), "Header found two times: aA");
  EXPECT_EQ(message_of<DuplicateHeaderError>([] { SheetReader(data("headers.xls"), 2); }), "Header found two times: aa");
  EXPECT_EQ(message_of<HeaderEncodingError>([] { SheetReader(data("headers.xls"), 3); }), "Header must be ASCII: über");
  EXPECT_THROW(SheetReader(data("headers.xls"), 6), SheetreadError);  // a header 2.5 is no text
  // A negative sheet index is refused like one past the end; it does not count from the back.
  EXPECT_THROW(SheetReader(data("headers.xls"), 7), tools::IndexError);
  EXPECT_THROW(SheetReader(data("headers.xls"), -1), tools::IndexError);

  SheetReader empty(data("headers.xls"), 4);
  EXPECT_TRUE(empty.headers.empty());
  EXPECT_TRUE(empty.get_all_rows().empty());
  EXPECT_TRUE(SheetReader(data("headers.xls"), 5).get_all_rows().empty());
}

TEST(SheetReader, CellValuesByTheWholeNumberRule) {
  SheetReader r(data("sample.xls"));
  auto rows = r.get_all_rows();
  // Blank rows are counted too, so row indices stay aligned with the sheet.
  ASSERT_EQ(rows.size(), 309u);
  // Whole numbers arrive as text without a decimal part, fractions as Real: 5 gives "5", 5.5 stays
  // 5.5.
  EXPECT_EQ(rows[0].at("amount"), Value("5"));
  EXPECT_EQ(rows[0].at("day"), Value("42795"));  // a date is its serial day number
  EXPECT_EQ(rows[0].at("name"), Value("Jürgen Müller"));
  for (auto& [k, v] : rows[1]) EXPECT_EQ(v, Value("")) << k;  // the empty row
  EXPECT_EQ(rows[2].at("name"), Value("-3"));
  EXPECT_EQ(rows[2].at("amount"), Value(5.5));
  EXPECT_TRUE(rows[2].at("amount").is(tools::Kind::Real));
  EXPECT_EQ(rows[2].at("day"), Value(42795.5));
  EXPECT_EQ(rows[2].at("joined"), Value("TRUE"));
  EXPECT_EQ(rows[3].at("amount"), Value("123456789"));
  EXPECT_EQ(rows[3].at("day"), Value(0.1));

  SheetReader x(data("sample.xlsx"));
  EXPECT_EQ(x.get(0, "filename"), Value("ann~example.com"));
  // 1.5e20 exceeds the unsigned 64-bit maximum of about 1.8e19, so the digits cannot come from a
  // 64-bit integer.
  EXPECT_EQ(x.get(3, "number"), Value("150000000000000000000"));
  EXPECT_EQ(x.get(2, "flag"), Value("#DIV/0!"));
}

TEST(SheetReader, GivenHeadersAndOffset) {
  SheetReader r(data("sample.xls"), 0, Headers{{"a", 0}}, 2);
  EXPECT_EQ(r.firstRow, 2);
  EXPECT_EQ(r.get(0, "a"), Value(""));  // sheet row 2: the empty row
  EXPECT_EQ(r.get(1, "a"), Value("third"));
  // Given headers consume no row: the sheet has 310 rows, and starting at row 2 leaves 308.
  EXPECT_EQ(r.get_all_rows().size(), 308u);
  SheetReader g(data("sample.xls"), 0, Headers{{"a", 0}});
  // Without an offset, the sheet's own header row becomes data row 0.
  EXPECT_EQ(g.get(0, "a"), Value("filename"));
  SheetReader e(data("sample.xls"), 0, Headers{}, 1);  // empty counts as not given
  // Headers still come from sheet row 0; the offset then skips one data row, so firstRow is 1 + 1
  // = 2.
  EXPECT_EQ(e.firstRow, 2);
  EXPECT_EQ(e.headers.at("qrdata"), 1);
  EXPECT_EQ(e.get(0, "filename"), Value(""));
}

TEST(SheetReader, FailuresOfTheWorkbook) {
  try {
    SheetReader r("/nonexistent/file.xls");
    ADD_FAILURE();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
  }
  // A file that exists but is no workbook raises a different error type from a missing one.
  EXPECT_THROW(SheetReader(std::string(GLY_SOURCE_DIR) + "/CMakeLists.txt"), sheetio::WorkbookError);
}

TEST(SheetReader, DisplayAndLowerKeys) {
  std::stringstream out;
  auto* old = std::cout.rdbuf(out.rdbuf());
  SheetReader(data("headers.xls")).display();
  // The old buffer must be back before `out` is destroyed, or std::cout would keep a dangling
  // pointer.
  std::cout.rdbuf(old);
  // Lines follow the byte order of the keys, digits before letters, not the column order.
  EXPECT_EQ(out.str(), "2017: 7\neMail: ann@example.com\nname: Ann\nphone: +4930\n\n");
  EXPECT_EQ(lower_keys(Headers{{"AbC", 1}, {"x", 2}}), (Headers{{"abc", 1}, {"x", 2}}));
  EXPECT_EQ(lower_first("QRData"), "qRData");
  // Ä takes two bytes in UTF-8, so lowering just the first byte would not pass.
  EXPECT_EQ(lower_first("Ärger"), "ärger");
}

TEST(SheetReader, TemplatesReadBack) {
  // The vCard template as the batch page writes it: the formula gives the file name.
  namespace fs = std::filesystem;
  // The process id keeps concurrent runs out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("gly_sheetread_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::string> header(contactcard::VCARD_COLUMNS.begin(), contactcard::VCARD_COLUMNS.end());
  sheetio::TemplateBook b = sheetio::new_book();
  b.write_header(header);
  // Only 8 of the 28 columns are filled; B2 is the address cell of this first row below the
  // header.
  b.write_rows({{"=SUBSTITUTE(B2; \"@\"; \"~\")", "someone@example.com", "", "", "", "", "", "'+15555550123"}});
  const std::string f = (dir / "template_vcard.xls").string();
  b.save(f);
  SheetReader r(f);
  ASSERT_EQ(r.headers.size(), 28u);
  for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(r.headers.at(header[i]), static_cast<int>(i));
  auto rows = r.get_all_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("filename"), Value("someone~example.com"));
  EXPECT_EQ(rows[0].at("telWork"), Value("'+15555550123"));
  EXPECT_EQ(rows[0].at("city2"), Value(""));
  contactcard::Record rec = contactcard::clean_record(rows[0]);
  // The leading apostrophe survives reading; clean_record is what removes it.
  EXPECT_EQ(rec.at("telWork"), Value("+15555550123"));
  fs::remove_all(dir);
}

// Workbooks of other writers read as the xlwt ones: dates as their serial day
// numbers, a formula without a cached value as the empty text.
TEST(SheetReader, WorkbooksOfOtherWriters) {
  for (const char* name : {"openpyxl.xlsx", "xlsxwriter.xlsx"}) {
    SheetReader r(data(name));
    std::vector<RowMap> rows = r.get_all_rows();
    ASSERT_EQ(rows.size(), 3u) << name;
    EXPECT_EQ(rows[0].at("day"), Value("42795")) << name;
    EXPECT_EQ(rows[0].at("amount"), Value("5")) << name;
    EXPECT_EQ(rows[1].at("amount"), Value(5.5)) << name;
    EXPECT_EQ(rows[1].at("qrdata"), Value("text with ; and \u6771\u4eac")) << name;
    EXPECT_EQ(rows[2].at("day"), Value("")) << name;
  }
  // The formula's text is never returned: the result is empty in one file and stored in the other.
  EXPECT_EQ(SheetReader(data("openpyxl.xlsx")).get(0, "joined"), Value(""));
  EXPECT_EQ(SheetReader(data("xlsxwriter.xlsx")).get(0, "joined"), Value("first-x"));
}

// 16,384 headers: each is checked against the ones before it in one look-up,
// not by rebuilding the lower-cased map (that took 48 s).
TEST(SheetReader, ManyHeadersReadInLinearTime) {
  SheetReader r(data("hostile/many-headers-timeout.xlsx"));
  EXPECT_EQ(r.headers.size(), 16384u);
  EXPECT_EQ(r.data_rows(), 0);
}
