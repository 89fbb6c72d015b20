// Template data files: written by the page, read back by our reader, by
// FreeXL (a reader that shares no code with ours) and by the page itself.
#include <freexl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "page_support.h"
#include "seriesrun/columns.h"
#include "sheetio/sheetio.h"

using namespace seriespanel_test;
namespace fs = std::filesystem;

namespace {

// The text cells of the first sheet as FreeXL reads them, by cell name ("B2").
// FreeXL gives formula cells as empty, so they are absent here.
std::map<std::string, std::string> freexl_texts(const std::string& path, unsigned& rows, unsigned& cols) {
  std::map<std::string, std::string> texts;
  const void* h = nullptr;
  // Set before the file is opened, so a file FreeXL cannot open yields an empty map with 0 rows
  // and 0 columns.
  rows = cols = 0;
  if (freexl_open(path.c_str(), &h) != FREEXL_OK) return texts;
  // FreeXL reports the column count as an unsigned short but the row count as an unsigned int, so
  // columns are read here and widened afterwards.
  unsigned short c16 = 0;
  // The dimensions and cell calls work on the active worksheet, so the first sheet has to be
  // selected before them.
  if (freexl_select_active_worksheet(h, 0) == FREEXL_OK && freexl_worksheet_dimensions(h, &rows, &c16) == FREEXL_OK) {
    cols = c16;
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < c16; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
        // Text may be stored in the cell or in the workbook's shared string table, and both kinds
        // count. Indexes start at 0 while names start at A1: r = 1, c = 1 becomes "B2". The single
        // letter covers columns 0 to 25.
        if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
          texts[std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1)] = v.value.text_value;
      }
  }
  // Closed only after the texts have been copied into the map, since FreeXL's text pointers belong
  // to the open handle.
  freexl_close(h);
  return texts;
}

// Swaps the opener for a recorder, so saving a template starts no spreadsheet program and the test
// can read which path would have been opened. The base TearDown takes the recorder out again.
class Template : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    opener = std::make_shared<RecordingOpener>();
    seriespanel::set_opener(opener);
  }
  std::shared_ptr<RecordingOpener> opener;
};

}  // namespace

TEST_F(Template, TheDataTemplateIsWrittenOpenedAndReloaded) {
  auto& page = make_page();
  // Queued before the button is pressed, because the save dialog is answered inside invoke().
  saveAnswers.push_back(file("mine.xls"));
  button(page, "Save New Empty Template Data File...")->invoke();
  ASSERT_EQ(saveOptions.size(), 1u);
  EXPECT_EQ(saveOptions[0].title, "Glyphora: Save Batch Template File");
  ASSERT_EQ(saveOptions[0].filetypes.size(), 1u);
  EXPECT_EQ(saveOptions[0].filetypes[0].label, "Microsoft Excel");
  EXPECT_EQ(saveOptions[0].filetypes[0].patterns, std::vector<std::string>{".xls"});
  EXPECT_EQ(saveOptions[0].initialfile, "template_qrdata.xls");
  EXPECT_EQ(saveOptions[0].initialdir, dir.string());
  EXPECT_EQ(saveOptions[0].defaultextension, "");
  // The message after << is evaluated only when the check fails, and then errors has a first
  // element to print.
  EXPECT_TRUE(errors.empty()) << errors[0];

  // A known file that is not loaded, opened in the spreadsheet program.
  EXPECT_EQ(page.filename, file("mine.xls"));
  EXPECT_EQ(page.labelDataFile->get(), "(" + file("mine.xls") + ")");
  EXPECT_EQ(page.labelPreview->get(), "-");
  EXPECT_FALSE(page.table);
  EXPECT_EQ(page.basename, "mine.xls");
  EXPECT_EQ(page.templateBasename, "mine.xls");
  EXPECT_EQ(opener->opened, std::vector<std::string>{file("mine.xls")});

  unsigned rows = 0, cols = 0;
  auto texts = freexl_texts(file("mine.xls"), rows, cols);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(cols, 2u);
  // A2 is missing from the map because it holds a formula, yet its column still counts in the
  // dimensions.
  EXPECT_EQ(texts, (std::map<std::string, std::string>{
                       {"A1", "filename"}, {"B1", "qrdata"}, {"B2", "http://www.example.com/example"}}));
  sheetio::Workbook book = sheetio::read_workbook(file("mine.xls"));
  ASSERT_FALSE(book.sheets.empty());
  // Row and column are counted from 0, so this is A2, the cell FreeXL left out.
  EXPECT_EQ(book.sheets[0].cell(1, 0).text, "example");  // the formula's result

  // No answer is queued for an open dialog: the reload relies on the file name that saving left in
  // the page.
  button(page, "Reload")->invoke();
  ASSERT_TRUE(page.table);
  // Data rows are counted without the heading, so row 0 is row 2 of the sheet.
  EXPECT_EQ(page.table->get_row(0), (seriesrun::DataSet{{"filename", "example"},
                                                          {"qrdata", "http://www.example.com/example"}}));
  EXPECT_EQ(page.labelPreview->get(), "example  http://www.example.com/example");
}

TEST_F(Template, TheVCardTemplateHasTwentyEightColumnsAndEightSampleCells) {
  auto& page = make_page<seriespanel::VCardSeriesPage>();
  saveAnswers.push_back(file("contacts.xls"));
  page.save_template();
  EXPECT_EQ(saveOptions.at(0).title, "Glyphora: Save Batch Template File");
  EXPECT_EQ(saveOptions.at(0).initialfile, "template_vcard.xls");
  ASSERT_TRUE(errors.empty()) << errors[0];

  unsigned rows = 0, cols = 0;
  auto texts = freexl_texts(file("contacts.xls"), rows, cols);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(cols, 28u);
  const auto& columns = seriesrun::VCARD_COLUMNS;
  sheetio::Workbook book = sheetio::read_workbook(file("contacts.xls"));
  const sheetio::Sheet& sheet = book.sheets.at(0);
  for (int c = 0; c < 28; ++c) EXPECT_EQ(sheet.cell(0, c).text, columns[c]) << c;
  // The expected file name is the address in B2 with "~" in place of "@".
  EXPECT_EQ(sheet.cell(1, 0).text, "jane.doe~example.com");
  EXPECT_EQ(texts["B2"], "jane.doe@example.com");
  // C2 to G2 belong to the eight sample cells but have no text. Only the text is compared here,
  // while the cells from I2 on must be of type Empty.
  for (int c = 2; c < 7; ++c) EXPECT_EQ(sheet.cell(1, c).text, "") << c;
  // The apostrophe is part of the stored text, in front of the plus sign.
  EXPECT_EQ(texts["H2"], "'+15555550123");
  for (int c = 8; c < 28; ++c) EXPECT_EQ(sheet.cell(1, c).type, sheetio::CellType::Empty) << c;

  page.reload_data_file();
  // The table could be missing without any message, so the list is tested before its first element
  // is printed.
  ASSERT_TRUE(page.table) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(page.table->get_row(0).at("eMail"), "jane.doe@example.com");
}

TEST_F(Template, ACancelledDialogChangesNothing) {
  auto& page = make_page();
  page.load_data_file(std::string(GLY_TEST_DIR) + "/tests/fixtures/three.xls");
  // With no answer queued the dialog returns "", so the loaded table and the proposed template
  // name must survive.
  page.save_template();
  EXPECT_TRUE(page.table);
  EXPECT_EQ(page.templateBasename, "template_qrdata.xls");
  EXPECT_TRUE(opener->opened.empty());
}

TEST_F(Template, AFailedSaveLeavesThePageClearedAndKeepsTheDataFile) {
  auto& page = make_page();
  const std::string three = std::string(GLY_TEST_DIR) + "/tests/fixtures/three.xls";
  page.load_data_file(three);
  page.set_data_basename(three);
  // The folder "missing" does not exist, so the save fails with a missing path and not a
  // permission error, and the question about a file in use must not appear.
  saveAnswers.push_back(file("missing/new.xls"));
  page.save_template();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("IOError: No such file or directory", 0), 0u) << errors[0];
  EXPECT_EQ(errors[0].find("File is in use?"), std::string::npos) << errors[0];
  EXPECT_FALSE(page.table);
  EXPECT_EQ(page.filename, three);
  EXPECT_EQ(page.labelDataFile->get(), "(" + three + ")");
  EXPECT_TRUE(opener->opened.empty());
  // The save dialog proposes the name just tried; the open dialog the data file.
  page.save_template();
  // This second save is cancelled, as the queue is empty; it serves only to record what the dialog
  // proposes. The path tried before is split into name and folder.
  EXPECT_EQ(saveOptions.back().initialfile, "new.xls");
  EXPECT_EQ(saveOptions.back().initialdir, file("missing"));
  page.ask_data_file();
  EXPECT_EQ(openOptions.back().initialfile, "three.xls");
}

TEST_F(Template, PermissionDeniedAsksWhetherTheFileIsInUse) {
  // Files cannot be created in /sys even by root.
  auto& page = make_page();
  saveAnswers.push_back("/sys/kernel/glyphora_template.xls");
  page.save_template();
  ASSERT_EQ(errors.size(), 1u);
  // The hint is tied to this one error. Where the system refuses the file for another reason, the
  // test is skipped and does not fail.
  if (errors[0].find("Permission denied") == std::string::npos) GTEST_SKIP() << errors[0];
  EXPECT_TRUE(errors[0].ends_with("glyphora_template.xls  File is in use?")) << errors[0];
}
