// Whole series from spreadsheet files, as the batch panel drives them: every
// written file is decoded again by zbarimg, a reader that shares nothing
// with the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "contactcard/contactcard.h"
#include "fake_document.h"
#include "series_support.h"
#include "seriesrun/columns.h"
#include "seriesrun/seriesrun.h"
#include "sheetread/sheetread.h"
#include "testkit/command.h"

using namespace seriesrun;
using seriesrun_test::process_all;
using seriesrun_test::QrDocument;
using seriesrun_test::vcard_text;
using testkit::zbarimg;
namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(GLY_TEST_DIR) + "/tests/fixtures/";

class SeriesFiles : public seriesrun_test::SeriesTest {
 protected:
  // Drives a run as the batch panel does: check, then every data set.
  std::vector<std::string> drive(DataSetTable& table, SeriesRun& run) {
    table.reset();
    run.check(table);
    return process_all(table, run);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  QrDocument doc;
};

}  // namespace

TEST_F(SeriesFiles, PlainSheetToPng) {
  DataSetTable table(DATA_COLUMNS, FIXTURES + "plain.xls");
  // "card" and "card.PNG" are written as two files: no duplicate warning.
  EXPECT_FALSE(table.has_duplicate_filenames());
  SeriesRun run(dir.string(), false, doc);
  EXPECT_EQ(drive(table, run), std::vector<std::string>{});
  // The run's own names are the files written.
  std::vector<std::string> named;
  for (auto& row : table.rows) named.push_back(fs::path(run.output_name(row)).filename().string());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, files());
  struct Expect {
    const char* file;
    const char* text;
  } expect[] = {{"card.png", "Hello batch"},
                {"example.com~shop.png", "https://example.com/shop"},
                {"num.png", "42"},
                {"Umlaut.png", "Grüße aus Köln"},
                {"pipe.png", "a|b"},
                {"card.PNG.png", "upper case extension"}};
  std::vector<std::string> names;
  for (auto& e : expect) {
    names.push_back(e.file);
    EXPECT_EQ(zbarimg(dir / e.file), e.text) << e.file;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(files(), names);
}

TEST_F(SeriesFiles, PlainSheetToCmykTiff) {
  DataSetTable table(DATA_COLUMNS, FIXTURES + "plain.xls");
  SeriesRun run((dir / "tif").string(), true, doc);
  EXPECT_EQ(drive(table, run), std::vector<std::string>{});
  fs::path card = dir / "tif" / "card.tif";
  std::string info = testkit::command_output("tiffinfo '" + card.string() + "' 2>/dev/null");
  EXPECT_NE(info.find("separated"), std::string::npos) << info;
  EXPECT_NE(info.find("300"), std::string::npos) << info;
  EXPECT_EQ(seriesrun_test::zbar_decode(*seriesrun_test::open_picture(card.string())), "Hello batch");
  EXPECT_TRUE(fs::exists(dir / "tif" / "card.PNG.tif"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "tif"), fs::directory_iterator()), 6);
}

TEST_F(SeriesFiles, VCardSheet) {
  DataSetTable table(VCARD_COLUMNS, FIXTURES + "vcard.xls");
  ASSERT_TRUE(table.isVCard);
  VCardSeriesRun run(dir.string(), false, doc);
  EXPECT_EQ(drive(table, run), std::vector<std::string>{});
  EXPECT_EQ(files(), (std::vector<std::string>{"ann.png", "bob@example.com.png", "cem.png"}));
  // Each file holds its row's contact fields as the contact-card unit writes them.
  table.reset();
  for (DataSet* D; (D = table.next());) {
    // The exported code comes from the second trial: a line feed appended.
    EXPECT_EQ(zbarimg(dir / (D->at("filename") + ".png")), vcard_text(*D) + "\n");
  }
  EXPECT_NE(zbarimg(dir / "bob@example.com.png").find("bob@example.com"), std::string::npos);
  // The check made 4 codes, then every data set two: the second, exported
  // one from the text with a line feed appended.
  ASSERT_EQ(doc.calls.size(), 4u + 2 * 3);
  for (size_t i = 4; i < doc.calls.size(); ++i) EXPECT_EQ(doc.calls[i].data.back() == '\n', i % 2 == 1) << i;
}

// A note cell that ends a line with CR LF and another with LF alone, in a
// sheet of python3-xlwt and one of python3-openpyxl: the code zbarimg reads
// holds them as "=0D=0A" and "=0A", and reads back into the same note.
TEST_F(SeriesFiles, VCardNoteLineEndsReachTheCodeAsTheSheetHoldsThem) {
  for (const char* fixture : {"vcard_lines.xls", "vcard_lines_openpyxl.xlsx"}) {
    SCOPED_TRACE(fixture);
    DataSetTable table(VCARD_COLUMNS, FIXTURES + fixture);
    ASSERT_EQ(table.rows.at(0).at("note"), "Gr\u00fc\u00dfe\r\naus K\u00f6ln\nund Bonn");
    const fs::path folder = dir / fixture;
    VCardSeriesRun run(folder.string(), false, doc);
    EXPECT_EQ(drive(table, run), std::vector<std::string>{});
    const std::string card = zbarimg(folder / "lines.png");
    EXPECT_NE(card.find("\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe=0D=0Aaus K=C3=B6ln=0Aund Bonn\r\n"),
              std::string::npos)
        << card;
    const contactcard::LoadResult back = contactcard::loads(tools::Value(card));
    ASSERT_TRUE(back.record);
    EXPECT_EQ(back.record->at("note"), tools::Value("Gr\u00fc\u00dfe\r|naus K\u00f6ln|nund Bonn"));
  }
}

TEST_F(SeriesFiles, RowsThatFailAreReportedWithTheirRows) {
  doc.capacity = 200;
  doc.marginFor = [](const std::string& d, int) { return d.rfind("WEAK", 0) == 0 ? 0 : 4; };
  doc.drawnText = [](const std::string& d) { return d.rfind("UNREADABLE", 0) == 0 ? std::string("unreadable") : d; };
  DataSetTable table(DATA_COLUMNS, FIXTURES + "failing.xls");
  SeriesRun run(dir.string(), false, doc);
  // The longest data set cannot be made: the check says which.
  try {
    table.reset();
    run.check(table);
    FAIL() << "no error";
  } catch (const seriesrun_test::ExceptionCodeLengthOverflow& e) {
    EXPECT_EQ(e.iBad, 1);
    EXPECT_EQ(e.dataBad, std::string(300, 'x'));
  }
  EXPECT_EQ(process_all(table, run), (std::vector<std::string>{
                        "ExceptionCodeLengthOverflow: Code length overflow: data too long Row: 3",
                        "BatchErrorCorrectionError: Readability critical. Row: 5",
                        "BatchScanCheckFailError: Code not readable. Row: 6",
                    }));
  // Rows after a failure still run; the unreadable file stays for a look.
  EXPECT_EQ(files(), (std::vector<std::string>{"ok1.png", "ok2.png", "ok3.png", "unreadable.png"}));
  EXPECT_EQ(zbarimg(dir / "ok3.png"), "last");
  EXPECT_EQ(zbarimg(dir / "unreadable.png"), "unreadable");
}

TEST_F(SeriesFiles, SheetErrors) {
  try {
    DataSetTable table(DATA_COLUMNS, FIXTURES + "badname.xls");
    FAIL() << "no error";
  } catch (const BadFilenameError& e) {
    EXPECT_EQ(e.message(), "Filename contains forbidden character(s): b:c Row: 3");
  }
  // A vCard sheet is no plain table.
  try {
    DataSetTable table(DATA_COLUMNS, FIXTURES + "vcard.xls");
    FAIL() << "no error";
  } catch (const HeaderError& e) {
    EXPECT_EQ(e.message(),
              "Data file header missing (qrdata). First row must contain fields as in template. (Maybe wrong batch type?)");
  }
  // The reader's own errors pass unchanged.
  EXPECT_THROW(DataSetTable(DATA_COLUMNS, FIXTURES + "missing.xls"), tools::IOError);
  try {
    DataSetTable table(DATA_COLUMNS, FIXTURES + "dupheader.xls");
    FAIL() << "no error";
  } catch (const sheetread::DuplicateHeaderError& e) {
    EXPECT_NE(e.message().find("Header found two times"), std::string::npos) << e.message();
  }
}
