// Series runs from the page on the real batch engine and the application's
// design document; zbar and tiffinfo check the files written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedoc/document.h"
#include "page_support.h"
#include "seriesrun/appdocument.h"
#include "testkit/command.h"
#include "testkit/zbar.h"
#include "tools/files.h"

using namespace seriespanel_test;
namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(GLY_TEST_DIR) + "/tests/fixtures/";

// The application's document, with a scan that misreads the code of one data
// text and a data step that fails with an error the page does not know.
class FlakyDocument : public seriesrun::ApplicationDocument {
 public:
  FlakyDocument() : ApplicationDocument(codedoc::q()) {}
  std::string unreadable, broken;
  std::string last;
  void data_set(const std::string& s) override {
    last = s;
    if (!broken.empty() && s == broken) throw std::runtime_error("the document broke");
    ApplicationDocument::data_set(s);
  }
  std::string scan_pil(const imaging::PicturePtr& p) override {
    std::string text = ApplicationDocument::scan_pil(p);
    return last == unreadable ? "misread" : text;
  }
};

// The texts zbar finds in a picture (RGB or RGBA).
std::vector<std::string> decode(const imaging::PicturePtr& p) {
  if (!p) return {};
  int channels = static_cast<int>(p->data.size() / (static_cast<size_t>(p->width) * p->height));
  std::vector<uint8_t> grey(static_cast<size_t>(p->width) * p->height);
  for (size_t k = 0; k < grey.size(); ++k) {
    const uint8_t* px = &p->data[k * channels];
    grey[k] = channels >= 3 ? static_cast<uint8_t>((299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000) : px[0];
  }
  return testkit::zbar_qr_symbols(grey, p->width, p->height);
}

class Run : public PageTest {
 protected:
  seriespanel::SeriesPage& loaded(const std::string& fixture) {
    auto& page = make_page();
    page.load_data_file(FIXTURES + fixture);
    EXPECT_TRUE(page.table) << fixture;
    page.set_output_folder(file("out"));
    window->log.clear();
    return page;
  }
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    if (fs::exists(dir / "out"))
      for (auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The page is idle again: no grab, not running, the host unblocked last.
  void expect_idle(seriespanel::SeriesPage& page) {
    EXPECT_FALSE(page.running);
    EXPECT_FALSE(page.run_active());
    EXPECT_EQ(tk::grab_current(), "");
    ASSERT_FALSE(window->log.empty());
    EXPECT_EQ(window->log.back(), "unblock");
  }
};

}  // namespace

TEST_F(Run, APngRunWritesACodeForEveryRow) {
  window->realPictures = true;
  auto& page = loaded("three.xls");
  std::vector<std::string> grabs;
  window->on_block = [&] { grabs.push_back(tk::grab_current()); };
  button(page, "Run: Export .png (RGB Color)")->invoke();
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(page.labelProgress->get(), "3 / 3 ok");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "black");
  EXPECT_EQ(grabs, std::vector<std::string>{page.frameStop->path()});
  EXPECT_EQ(written(), (std::vector<std::string>{"alpha.png", "beta.png", "gamma.png"}));
  EXPECT_EQ(testkit::zbarimg(dir / "out/alpha.png"), "https://example.com/alpha");
  EXPECT_EQ(testkit::zbarimg(dir / "out/beta.png"), "second row");
  EXPECT_EQ(testkit::zbarimg(dir / "out/gamma.png"), "Grüße aus Köln");
  // The second row's code went to the picture panes, once.
  EXPECT_EQ(window->count("get_image_view last"), 1u);
  ASSERT_EQ(window->handed.size(), 2u);
  EXPECT_EQ(decode(window->handed[0]), std::vector<std::string>{"second row"});
  EXPECT_EQ(window->log.front(), "update_appconf");
  EXPECT_EQ(window->log[1], "set_status_working 0");
  EXPECT_EQ(window->log[2], "block");
  EXPECT_EQ(window->count("set_status_ok"), 1u);
  expect_idle(page);
}

TEST_F(Run, ACmykTiffRun) {
  auto& page = loaded("three.xls");
  page.run_tif();
  EXPECT_EQ(page.labelProgress->get(), "3 / 3 ok");
  EXPECT_EQ(written(), (std::vector<std::string>{"alpha.tif", "beta.tif", "gamma.tif"}));
  for (auto& name : written()) {
    std::string info = testkit::command_output("tiffinfo '" + (dir / "out" / name).string() + "' 2>/dev/null");
    EXPECT_NE(info.find("separated"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 300, 300"), std::string::npos) << info;
  }
  expect_idle(page);
}

TEST_F(Run, AVCardRun) {
  appconf::qr().set_attr("version", 12);
  appconf::qr().set_attr("ecl", 1);
  auto& frame = make_page<seriespanel::VCardSeriesPage>();
  frame.load_data_file(FIXTURES + "vcard.xls");
  ASSERT_TRUE(frame.table);
  frame.set_output_folder(file("out"));
  frame.run_png();
  EXPECT_EQ(frame.labelProgress->get(), "3 / 3 ok");
  std::string ann = testkit::zbarimg(dir / "out/ann.png");
  EXPECT_EQ(ann.rfind("BEGIN:VCARD", 0), 0u) << ann;
  EXPECT_NE(ann.find("Archer"), std::string::npos) << ann;
  EXPECT_NE(testkit::zbarimg(dir / "out/bob.png").find("likes bread"), std::string::npos);
}

TEST_F(Run, OneRowNeverShowsTheGeneratedCode) {
  auto& page = loaded("one.xls");
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "1 / 1 ok");
  EXPECT_EQ(window->count("get_image_view last"), 0u);
}

TEST_F(Run, StopEndsTheRunAfterTheDataSetInProgress) {
  auto& page = loaded("five.xls");
  // Pressed while the second data set is handled (the panes get its code).
  window->on_handed = [&] { tk::after(0, [&] { button(page, "Stop")->invoke(); }); };
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "2 / 5 stopped");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "red");
  EXPECT_EQ(written(), (std::vector<std::string>{"row1.png", "row2.png"}));
  expect_idle(page);
}

TEST_F(Run, AStopBeforeTheLoopIsDiscarded) {
  auto& page = loaded("five.xls");
  window->on_block = [&] { tk::after(0, [&] { page.request_stop(); }); };
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "5 / 5 ok");
  EXPECT_EQ(written().size(), 5u);
}

TEST_F(Run, ReleasedGrabsBeforeTheLoopEndTheRunAndNoSecondRunNests) {
  auto& page = loaded("five.xls");
  const seriesrun::SeriesRun* nestedRunner = nullptr;
  window->on_block = [&] {
    tk::after(0, [&] {
      // What the batch editor's release_grabs does, then a second start.
      page.request_stop();
      page.stopped();
      EXPECT_FALSE(page.running);
      nestedRunner = page.runner.get();
      page.run_png();
      EXPECT_EQ(page.runner.get(), nestedRunner);
    });
  };
  page.run_png();
  EXPECT_NE(nestedRunner, nullptr);
  EXPECT_EQ(page.labelProgress->get(), "0 / 5 stopped");
  EXPECT_EQ(written(), std::vector<std::string>{});
  EXPECT_EQ(window->count("block"), 1u);
  expect_idle(page);
  // The next run starts normally.
  window->on_block = nullptr;
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "5 / 5 ok");
}

TEST_F(Run, ADataSetTooLongIsReportedAfterTheFirstFileWithItsOwnRow) {
  auto& page = loaded("too_long.xls");
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "0 / 3 Error: Code data length overflow. Row: 3. See the FAQ for details.");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "red");
  EXPECT_EQ(written(), std::vector<std::string>{"first.png"});
  // The failing data went into the main window.
  EXPECT_EQ(window->count("update_data " + std::string(300, 'x')), 1u);
  expect_idle(page);
}

TEST_F(Run, AnUnreadableFileNamesItsRowAndStaysWritten) {
  FlakyDocument doc;
  doc.unreadable = "five rows: number 2";
  seriesrun::set_design_document(&doc);
  auto& page = loaded("five.xls");
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "1 / 5 BatchScanCheckFailError: Code not readable. Row: 3");
  EXPECT_EQ(written(), (std::vector<std::string>{"row1.png", "row2.png"}));
  EXPECT_EQ(window->count("update_data five rows: number 2"), 1u);
  expect_idle(page);
}

TEST_F(Run, AFileThatCannotBeWrittenNamesItsRow) {
  auto& page = loaded("three.xls");
  std::ofstream(file("taken")) << "a file, not a folder";
  page.set_output_folder(file("taken"));
  page.run_png();
  std::string shown = page.labelProgress->get();
  EXPECT_EQ(shown.rfind("0 / 3 IOError: ", 0), 0u) << shown;
  EXPECT_TRUE(shown.ends_with(" Row: 2")) << shown;
  expect_idle(page);
}

TEST_F(Run, AnErrorThePageDoesNotKnowLeavesTheRunUnlocked) {
  FlakyDocument doc;
  doc.broken = "five rows: number 3";
  seriesrun::set_design_document(&doc);
  auto& page = loaded("five.xls");
  EXPECT_THROW(page.run_png(), std::runtime_error);
  // The progress line keeps the count and tells the error as well.
  EXPECT_EQ(page.labelProgress->get(), "2 / 5 the document broke");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "red");
  expect_idle(page);
  // From the button the user sees it.
  button(page, "Run: Export .png (RGB Color)")->invoke();
  EXPECT_EQ(errors, std::vector<std::string>{"the document broke"});
}

// An output folder that cannot be made (a regular file lies in its path):
// the run ends before its first file, with the error in the dialog and in
// the progress line, in red.
TEST_F(Run, AnOutputFolderThatCannotBeMadeShowsItsErrorInRed) {
  auto& page = loaded("three.xls");
  std::ofstream(file("taken")) << "a file, not a folder";
  page.set_output_folder(file("taken/out"));
  button(page, "Run: Export .png (RGB Color)")->invoke();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Not a directory"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(file("taken/out")), std::string::npos) << errors[0];
  EXPECT_EQ(page.labelProgress->get(), "0 / 3 " + errors[0]);
  EXPECT_EQ(page.labelProgress->cget("foreground"), "red");
  EXPECT_FALSE(fs::exists(dir / "out"));
  expect_idle(page);
}

// Six rows with three file names: the warning names the rows before the run
// and stays; the end of the run says how many files later rows replaced;
// each file holds the code of the last row of its name.
TEST_F(Run, DuplicateNamesAreNamedBeforeAndCountedAtTheEnd) {
  auto& page = loaded("duplicate_names.xls");
  const std::string warning =
      "Warning: Duplicate output filenames.\n3 rows share a file name with an earlier row: rows 4, 6, 7.";
  EXPECT_EQ(page.labelInputWarning->get(), warning);
  for (bool tif : {false, true}) {
    SCOPED_TRACE(tif ? "tif" : "png");
    button(page, tif ? "Run: Export .tif (CMYK Color)" : "Run: Export .png (RGB Color)")->invoke();
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(page.labelProgress->get(), "6 / 6 ok (3 files replaced by later rows)");
    EXPECT_EQ(page.labelProgress->cget("foreground"), "black");
    EXPECT_TRUE(shown(*page.labelInputWarning));
    EXPECT_EQ(page.labelInputWarning->get(), warning);
    expect_idle(page);
  }
  // The files of the second run (TIFF) replaced none of the first's.
  EXPECT_EQ(written(), (std::vector<std::string>{"a.png", "a.tif", "b.png", "b.tif", "c.png", "c.tif"}));
  EXPECT_EQ(testkit::zbarimg(dir / "out/a.png"), "duplicate names: sheet row 7");
  EXPECT_EQ(testkit::zbarimg(dir / "out/b.png"), "duplicate names: sheet row 6");
  EXPECT_EQ(testkit::zbarimg(dir / "out/c.png"), "duplicate names: sheet row 5");
}

// A stop after the first replacement says so too.
TEST_F(Run, AStoppedRunSaysHowManyFilesWereReplaced) {
  auto& page = loaded("one_name.xls");
  int handed = 0;
  window->on_handed = [&] {
    if (++handed == 1) tk::after(0, [&] { button(page, "Stop")->invoke(); });
  };
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "2 / 9 stopped (1 file replaced by a later row)");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "red");
  EXPECT_EQ(written(), std::vector<std::string>{"same.png"});
}

TEST_F(Run, NoTableOrARunningPageDoesNothing) {
  auto& page = make_page();
  page.run_png();
  EXPECT_TRUE(window->log.empty());
  EXPECT_FALSE(page.runner);
  auto& other = loaded("three.xls");
  other.running = true;
  other.run_png();
  EXPECT_TRUE(window->log.empty());
  EXPECT_FALSE(other.runner);
}

// A file the reader can't take, loaded after a good one, leaves the page as a
// header error does: no table, the old file's name in parentheses, the
// reader's message shown; Run then has nothing to process.
TEST_F(Run, AFailedLoadOfANonWorkbookLeavesNothingToRun) {
  std::ofstream(file("notes.xlsx")) << "filename;qrdata\na;text\n";
  const std::string xls = tools::read_file(FIXTURES + "three.xls");
  tools::write_file_atomic(file("cut.xls"), xls.substr(0, xls.size() / 2));
  fs::create_directories(dir / "folder.xls");
  const std::pair<std::string, std::string> cases[] = {
      {"notes.xlsx", "WorkbookError: Unsupported format: text file"},
      {"cut.xls", "WorkbookError: "},
      {"missing.xls", "IOError: "},
      {"folder.xls", "IOError: "},
  };
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    auto& page = loaded("three.xls");
    errors.clear();
    openAnswers.push_back(file(name));
    button(page, "Load...")->invoke();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(error, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(file(name)), std::string::npos) << errors[0];
    EXPECT_FALSE(page.table);
    EXPECT_EQ(page.filename, FIXTURES + "three.xls");
    EXPECT_EQ(page.labelDataFile->get(), "(" + FIXTURES + "three.xls)");
    EXPECT_EQ(page.labelPreview->get(), "-");
    EXPECT_EQ(page.labelProgress->get(), "0 / 0");
    button(page, "Run: Export .png (RGB Color)")->invoke();
    button(page, "Run: Export .tif (CMYK Color)")->invoke();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(page.runner);
    EXPECT_EQ(written(), std::vector<std::string>{});
    EXPECT_TRUE(window->log.empty()) << window->log.front();
  }
}

TEST_F(Run, AMissingHostAndContentPaneStatusAreSkipped) {
  auto& page = loaded("three.xls");
  window->absent = {"guiMain"};
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "3 / 3 ok");
  EXPECT_EQ(window->count("set_status_working 0"), 1u);
  EXPECT_EQ(window->count("set_status_ok"), 1u);
  EXPECT_EQ(tk::grab_current(), "");
  // update_appconf is required.
  window->absent = {"contentPane"};
  EXPECT_THROW(page.run_png(), tools::AttributeError);
  EXPECT_FALSE(page.running);
}
