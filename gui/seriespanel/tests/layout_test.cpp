// The series page's widgets, state and data files, with a fake main window
// and scripted dialogs (the real batch engine reads the fixtures).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "page_support.h"
#include "codedoc/document.h"
#include "seriesrun/columns.h"
#include "seriesrun/errors.h"

using namespace seriespanel_test;
namespace fs = std::filesystem;

namespace {

// The trailing slash lets a test append a bare file name. Page paths are compared with these
// strings as text, so the expected value has to be built the same way as the argument.
const std::string FIXTURES = std::string(GLY_TEST_DIR) + "/tests/fixtures/";

using Layout = PageTest;

}  // namespace

// Covers the state before any data file is loaded: the preview and progress labels hold
// placeholders, while the output folder is already derived from the test's own folder.
TEST_F(Layout, AfterBuildingThePageIsEmpty) {
  auto& page = make_page();
  EXPECT_EQ(page.labelDataFile->get(), "");
  EXPECT_EQ(page.labelPreview->get(), "-");
  EXPECT_EQ(page.labelProgress->get(), "0 / 0");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "black");
  EXPECT_EQ(page.labelOutputFolder->get(), dir.string() + "/glyr-output");
  EXPECT_EQ(page.labelPreview->cget("style"), "BatchPreviewStyle.Label");
  std::vector<std::string> texts;
  for (auto& b : page.buttons) texts.push_back(b->cget("text"));
  // The vector is compared as a whole, so the order of the buttons counts as much as their texts.
  // Adding or moving a button means changing this list.
  EXPECT_EQ(texts, (std::vector<std::string>{"Save New Empty Template Data File...", "Load...", "Reload", "Edit",
                                             "Set...", "Explore", "Run: Export .png (RGB Color)",
                                             "Run: Export .tif (CMYK Color)", "Stop"}));
  // Both warning labels are off the screen, yet keep their cells for later.
  EXPECT_FALSE(shown(*page.labelInputWarning));
  EXPECT_FALSE(shown(*page.labelOutputWarning));
  // grid() without options brings a label back to the cell Tk remembers for it. A label whose
  // settings had been forgotten would land in a default cell, and the row checks below would fail.
  page.labelInputWarning->grid();
  page.labelOutputWarning->grid();
  EXPECT_EQ(page.labelInputWarning->grid_info().at("row"), "30");
  EXPECT_EQ(page.labelOutputWarning->grid_info().at("row"), "80");
  EXPECT_EQ(page.labelOutputWarning->master_path(), page.frame->path());
  EXPECT_EQ(page.labelProgress->grid_info().at("row"), "90");
  EXPECT_EQ(page.frameStop->grid_info().at("column"), "30");
}

// Three values treat backslashes differently: the derived output folder is converted, the stored
// path stays as configured, and a folder set by hand is converted for its label but kept as given
// in the field.
TEST_F(Layout, ResetAndTheOutputFolderUseForwardSlashes) {
  appconf::prj().set_attr("path", "D:\\work");
  seriespanel::SeriesPage page;
  EXPECT_EQ(page.outputFolder, "D:/work/glyr-output");
  EXPECT_EQ(page.path, "D:\\work");
  EXPECT_EQ(page.basename, "template_qrdata.xls");
  EXPECT_EQ(page.templateBasename, "template_qrdata.xls");
  EXPECT_FALSE(page.filename);
  // Puts the project path back to the test's folder, because the Windows path set above would
  // otherwise be the base of the next page.
  appconf::prj().set_attr("path", dir.string());
  auto& built = make_page();
  built.set_output_folder("C:\\out\\batch");
  EXPECT_EQ(built.outputFolder, "C:\\out\\batch");
  EXPECT_EQ(built.labelOutputFolder->get(), "C:/out/batch");
  seriespanel::VCardSeriesPage vpage;
  EXPECT_EQ(vpage.basename, "template_vcard.xls");
  EXPECT_EQ(vpage.displayString(), "Batch: Multiple vCard QR Codes");
}

// The progress colour tells whether the content differs from the previous load: dark green for the
// first load, black when the same file comes again, dark green for a changed one.
TEST_F(Layout, LoadingShowsTheFileTheFirstRowAndAChangedContent) {
  auto& page = make_page();
  page.load_data_file(FIXTURES + "three.xls");
  ASSERT_TRUE(page.table);
  EXPECT_EQ(page.filename, FIXTURES + "three.xls");
  EXPECT_EQ(page.labelDataFile->get(), FIXTURES + "three.xls");
  EXPECT_EQ(page.labelPreview->get(), "alpha  https://example.com/alpha");
  EXPECT_EQ(page.labelProgress->get(), "0 / 3 ");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "dark green");
  // The first row went into the main window and its generation started.
  EXPECT_EQ(window->count("update_data https://example.com/alpha"), 1u);
  // The 1 is the warnMaskPattern flag, which show_data passes as true. A count of exactly one also
  // shows that a load doesn't start the generation twice.
  EXPECT_EQ(window->count("generate_event 1"), 1u);

  // Same file, same content: the load succeeds again, yet the colour falls back to black because
  // nothing changed.
  page.load_data_file(FIXTURES + "three.xls");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "black");
  page.load_data_file(FIXTURES + "three_changed.xls");
  EXPECT_EQ(page.labelProgress->cget("foreground"), "dark green");
  EXPECT_TRUE(errors.empty());
}

// A failed load drops the table but keeps the name of the last file that loaded, shown in
// parentheses so it isn't taken for loaded data.
TEST_F(Layout, FailedLoadsDropTheTableAndKeepOnePairOfParentheses) {
  auto& page = make_page();
  page.load_data_file(FIXTURES + "empty.xls");
  // With no earlier file there is no name to put in parentheses, so the label stays empty instead
  // of showing "()".
  EXPECT_EQ(errors, std::vector<std::string>{"EmptyTableError: Data file is empty."});
  EXPECT_EQ(page.labelDataFile->get(), "");
  EXPECT_FALSE(page.table);

  page.load_data_file(FIXTURES + "three.xls");
  // Two failures in a row after one good load: the second must not wrap the name again, so
  // "(three.xls)" doesn't become "((three.xls))".
  page.load_data_file(FIXTURES + "empty.xls");
  page.load_data_file(FIXTURES + "vcard.xls");  // no "qrdata" column
  ASSERT_EQ(errors.size(), 3u);
  // rfind with position 0 can match at the start alone, so this is a starts-with test. The hint
  // about the batch type is looked for separately, anywhere in the text.
  EXPECT_EQ(errors[2].rfind("HeaderError: Data file header missing (qrdata).", 0), 0u) << errors[2];
  EXPECT_NE(errors[2].find("(Maybe wrong batch type?)"), std::string::npos) << errors[2];
  EXPECT_FALSE(page.table);
  EXPECT_EQ(page.filename, FIXTURES + "three.xls");
  EXPECT_EQ(page.labelDataFile->get(), "(" + FIXTURES + "three.xls)");
  EXPECT_EQ(page.labelPreview->get(), "-");
  EXPECT_EQ(page.labelProgress->get(), "0 / 0");
}

// The dialog's choice is recorded before the file is read. After a failed read basename therefore
// names the new file, while filename, which stands for a loaded one, is still unset.
TEST_F(Layout, AFileThatIsNoSpreadsheetReachesTheUserFromTheButton) {
  auto& page = make_page();
  std::ofstream(file("notes.xls")) << "plain text";
  openAnswers.push_back(file("notes.xls"));
  button(page, "Load...")->invoke();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(page.table);
  EXPECT_FALSE(page.filename);
  EXPECT_EQ(page.basename, "notes.xls");  // the dialog proposes it again
}

TEST_F(Layout, TheDataFileDialog) {
  auto& page = make_page();
  // With no answer queued the scripted dialog returns as if cancelled, but its options are
  // recorded all the same and can be checked.
  page.ask_data_file();  // cancelled
  ASSERT_EQ(openOptions.size(), 1u);
  const auto& o = openOptions[0];
  EXPECT_EQ(o.title, "Glyphora: Open Batch Spreadsheet");
  ASSERT_EQ(o.filetypes.size(), 2u);
  EXPECT_EQ(o.filetypes[0].label, "Microsoft Excel");
  // Each letter is a bracket pair because Tk matches patterns case-sensitively on X11; a plain
  // ".xlsx" would hide "BOOK.XLSX".
  EXPECT_EQ(o.filetypes[0].patterns, (std::vector<std::string>{".[xX][lL][sS][xX]"}));
  EXPECT_EQ(o.filetypes[1].label, "Microsoft Excel");
  EXPECT_EQ(o.filetypes[1].patterns, (std::vector<std::string>{".[xX][lL][sS]"}));
  EXPECT_EQ(o.initialdir, dir.string());
  EXPECT_EQ(o.initialfile, "template_qrdata.xls");
  EXPECT_FALSE(page.table);

  openAnswers.push_back(FIXTURES + "three.xls");
  button(page, "Load...")->invoke();
  ASSERT_TRUE(page.table);
  EXPECT_EQ(page.basename, "three.xls");
  // FIXTURES ends in a slash, so its last path component is empty and parent_path() strips just
  // that: the result is the fixtures folder itself, not the one above it.
  std::string folder = fs::absolute(FIXTURES).lexically_normal().parent_path().string();
  EXPECT_EQ(page.path, folder);
  EXPECT_EQ(appconf::prj().attr("path").as_text(), folder);
  // The queued answer is used up, so this call is cancelled again. It shows that the next dialog
  // starts from the folder and name of the last choice.
  page.ask_data_file();
  EXPECT_EQ(openOptions.back().initialdir, folder);
  EXPECT_EQ(openOptions.back().initialfile, "three.xls");
}

// Tk's own dialog, as a user meets it on X11, where its patterns are
// case-sensitive: it lists the workbooks in any letter case, and nothing
// else, and the one typed in loads.
TEST_F(Layout, TheDataFileDialogListsWorkbooksInAnyLetterCaseAndLoadsThem) {
  const fs::path books = dir / "books";
  fs::create_directories(books);
  for (const char* name : {"book.xlsx", "BOOK.XLSX", "old.xls", "OLD.XLS", "Mixed.Xls", "Mixed.xlsX", "CONTACT.VCF",
                           "notes.txt", "book.xlsm", "book.xl"})
    fs::copy_file(FIXTURES + "three.xls", books / name);
  // Replaces the scripted dialog with Tk's own, since the filtering under test happens inside Tk
  // and a scripted answer would bypass it.
  sp::dialogs().askopenfilename = [](const tk::FileDialogOptions& o) { return tk::get_open_file(o); };
  auto& page = make_page();
  // The dialog opens in page.path, so this is what points it at the ten copies. All have the same
  // valid content, which leaves the name as the sole reason for one to be listed or not.
  page.path = books.string();
  std::vector<std::string> listed;
  // Has to exist before the button is invoked: the dialog is modal, so invoke() doesn't return
  // until something has answered it. It also fills the list of the names on offer.
  tk::testing::FileDialogAnswer answer("Mixed.Xls", listed);
  button(page, "Load...")->invoke();
  // The order is by character code, capitals first: "Mixed.Xls" comes before "Mixed.xlsX" because
  // 'X' sorts before 'x', and "book.xlsx" follows "OLD.XLS".
  EXPECT_EQ(listed,
            (std::vector<std::string>{"BOOK.XLSX", "Mixed.Xls", "Mixed.xlsX", "OLD.XLS", "book.xlsx", "old.xls"}));
  ASSERT_TRUE(page.table);
  EXPECT_EQ(page.filename, (books / "Mixed.Xls").string());
  EXPECT_EQ(page.labelPreview->get(), "alpha  https://example.com/alpha");
  EXPECT_TRUE(errors.empty());
}

TEST_F(Layout, TheOutputFolderDialogSetsTheFolderAndItsParent) {
  auto& page = make_page();
  page.ask_output_folder();  // cancelled
  ASSERT_EQ(dirOptions.size(), 1u);
  EXPECT_EQ(dirOptions[0].title, "Glyphora: Batch Batch Output Folder");
  // The default folder does not exist yet: the dialog opens in its parent.
  EXPECT_EQ(dirOptions[0].initialdir, dir.string());
  // A cancelled dialog leaves the path as it was.
  EXPECT_EQ(page.path, dir.string());

  // This folder isn't created first: setting the output folder takes the name as text and doesn't
  // need it on disk. Its parent "a" becomes the start folder for later dialogs and is stored in
  // the project settings.
  dirAnswers.push_back(file("a/b"));
  button(page, "Set...")->invoke();
  EXPECT_EQ(page.outputFolder, file("a/b"));
  EXPECT_EQ(page.labelOutputFolder->get(), file("a/b"));
  EXPECT_EQ(page.path, file("a"));
  EXPECT_EQ(appconf::prj().attr("path").as_text(), file("a"));
}

// The argument may name a file or a folder; either way its last component goes. A trailing slash
// doesn't count as a component, so "/a/b/" and "/a/b" both give "/a". Dots are resolved first:
// "/a/./c/../list.xls" becomes "/a/list.xls", then "/a". On a POSIX system "C:/data" is a relative
// path and ends up under the current folder.
TEST_F(Layout, InitialFolderOfFilesAndFolders) {
  seriespanel::SeriesPage page;
  struct Case {
    std::string given, expected;
  } cases[] = {{"/data/list.xls", "/data"},
               {"/a/b/", "/a"},
               {"/a/b", "/a"},
               {"/a/./c/../list.xls", "/a"},
               {"C:/data/list.xls", (fs::current_path() / "C:/data").string()}};
  for (auto& c : cases) {
    page.set_initial_folder(c.given);
    EXPECT_EQ(page.path, c.expected) << c.given;
    EXPECT_EQ(appconf::prj().attr("path").as_text(), c.expected) << c.given;
  }
  // Both setters keep the last component alone, which the dialogs then propose as the initial
  // file.
  page.set_data_basename("/x/y/list.xls");
  page.set_template_basename("/x/y/new.xls");
  EXPECT_EQ(page.basename, "list.xls");
  EXPECT_EQ(page.templateBasename, "new.xls");
}

TEST_F(Layout, CaptionsAreCutAfterFiftyCharacters) {
  struct Case {
    std::string caption, shown;
  } cases[] = {
      {std::string(50, 'a'), std::string(50, 'a')},
      {std::string(51, 'a'), std::string(50, 'a') + "..."},
      // Characters, not bytes: 50 umlauts stay whole, the 51st is cut.
      {[] { std::string s; for (int k = 0; k < 50; ++k) s += "ä"; return s; }(),
       [] { std::string s; for (int k = 0; k < 50; ++k) s += "ä"; return s; }()},
      {[] { std::string s; for (int k = 0; k < 51; ++k) s += "ä"; return s; }(),
       [] { std::string s; for (int k = 0; k < 50; ++k) s += "ä"; return s + "..."; }()},
  };
  // The limit applies to the caption without its dots: 50 characters pass unchanged, while 51
  // become 50 plus "...", 53 in all.
  for (auto& c : cases) EXPECT_EQ(seriespanel::shorten_caption(c.caption), c.shown);

  seriespanel::SeriesPage data;
  EXPECT_EQ(data._row_caption({{"filename", "a1"}, {"qrdata", "Hello"}}), "a1  Hello");
  // An empty value still gets its separator, so the caption ends in two spaces. The vCard captions
  // below follow from the same rule.
  EXPECT_EQ(data._row_caption({{"filename", "x"}, {"qrdata", ""}}), "x  ");
  seriespanel::VCardSeriesPage vcard;
  seriesrun::DataSet D;
  // Every column gets an entry first, as in a row read from a sheet where most cells are empty.
  for (auto& k : seriesrun::VCARD_COLUMNS) D[k] = "";
  D["filename"] = "ann";
  D["eMail"] = "ann@example.com";
  // 26 columns after the address are empty, and each adds its two-space separator: 52 trailing
  // spaces. Once firstName is filled, 25 empty ones remain, hence 50. A new vCard column changes
  // both numbers.
  EXPECT_EQ(vcard._row_caption(D), "ann  ann@example.com" + std::string(2 * 26, ' '));
  D["firstName"] = "Ann";
  EXPECT_EQ(vcard._row_caption(D), "ann  ann@example.com  Ann" + std::string(2 * 25, ' '));
}

TEST_F(Layout, TheVCardPageShowsItsWholeRowAndAVCardInTheMainWindow) {
  auto& page = make_page<seriespanel::VCardSeriesPage>();
  page.load_data_file(FIXTURES + "vcard.xls");
  ASSERT_TRUE(page.table) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(page.labelPreview->get(), seriespanel::shorten_caption(page._row_caption(page.table->get_row(0))));
  // 25 is the length of the expected text: 3 for the name, 2 spaces, 15 for the address, 2 spaces
  // and 3 for the first name.
  EXPECT_EQ(page.labelPreview->get().substr(0, 25), "ann  Ann@Example.com  Ann");
  std::string shown;
  // Keeps the last matching entry, so the check sees the final data the window got. "update_data "
  // has 12 characters, which substr(12) cuts off.
  for (auto& entry : window->log)
    if (entry.rfind("update_data ", 0) == 0) shown = entry.substr(12);
  // The window gets the text that the source builds from the row, a complete vCard, and not the
  // row's caption or a single cell.
  EXPECT_EQ(shown.rfind("BEGIN:VCARD", 0), 0u) << shown;
  EXPECT_NE(shown.find("Archer"), std::string::npos) << shown;
}

TEST_F(Layout, InputWarnings) {
  auto& page = make_page();
  // The warning says how many rows take the file name of an earlier row and
  // names the first few, as sheet rows; names that collide in one format only
  // ("Same" and "same.png") are told apart.
  const std::pair<const char*, std::string> cases[] = {
      {"duplicates.xls",
       "Warning: Duplicate output filenames.\n"
       "As .png files, 1 row shares a file name with an earlier row: row 3.\n"
       "As .tif files, no row shares a file name with an earlier row.\n"
       "Warning: Duplicate qrdata."},
      {"duplicate_names.xls",
       "Warning: Duplicate output filenames.\n3 rows share a file name with an earlier row: rows 4, 6, 7."},
      {"one_name.xls",
       "Warning: Duplicate output filenames.\n"
       "8 rows share a file name with an earlier row: rows 3, 4, 5, 6, 7 and 3 more."},
  };
  // One page loads all the files in turn, so each warning has to replace the one before. The
  // header is sheet row 1 and the first data row is 2, which makes row 3 the earliest possible
  // repeat. In one_name.xls rows 3 to 10 repeat the name of row 2: five are listed, and 8 - 5 = 3
  // are summed up as "3 more".
  for (const auto& [fixture, text] : cases) {
    page.load_data_file(FIXTURES + fixture);
    EXPECT_EQ(page.input_warning_text(), text) << fixture;
    EXPECT_TRUE(shown(*page.labelInputWarning)) << fixture;
    EXPECT_EQ(page.labelInputWarning->get(), text) << fixture;
  }
  EXPECT_EQ(page.labelInputWarning->grid_info().at("row"), "30");
  // A file without duplicates hides the label again, so a warning from an earlier file can't
  // linger beside new data.
  page.load_data_file(FIXTURES + "three.xls");
  EXPECT_EQ(page.input_warning_text(), "");
  EXPECT_FALSE(shown(*page.labelInputWarning));

  // Two e-mail addresses equal but for letter case.
  auto& vpage = make_page<seriespanel::VCardSeriesPage>();
  vpage.load_data_file(FIXTURES + "vcard.xls");
  EXPECT_EQ(vpage.input_warning_text(), "Warning: Duplicate eMail addresses.");
  EXPECT_TRUE(shown(*vpage.labelInputWarning));
  // Clearing the page also drops the warning, since it describes rows that are gone.
  vpage.clear();
  EXPECT_EQ(vpage.input_warning_text(), "");
}

TEST_F(Layout, TheMaskWarningShowsWithEveryOutputWarning) {
  auto& page = make_page();
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_B);
  page.update_output_warning();
  EXPECT_TRUE(shown(*page.labelOutputWarning));
  EXPECT_EQ(page.labelOutputWarning->get(), "Warning: Mask pattern \"optB\" may slow down automatic generation.");
  std::vector<std::string> warnings{"first"};
  // The vector is passed by reference and the mask warning is appended to it, so it appears after
  // the caller's own entries, one per line.
  page.update_output_warning(warnings);
  EXPECT_EQ(warnings.size(), 2u);  // the caller's list grows
  EXPECT_EQ(page.labelOutputWarning->get(),
            "first\nWarning: Mask pattern \"optB\" may slow down automatic generation.");
  appconf::qr().set_attr("maskPattern", appconf::MASK_OPT_A);
  page.update_output_warning();
  EXPECT_FALSE(shown(*page.labelOutputWarning));
  // The three calls above each tell the main window about the mask, including the last one, which
  // withdraws the warning. The bound is a minimum because building the page may report it as well.
  EXPECT_GE(window->warnMaskCalls, 3);
  window->absent.insert("contentPane");
  // There is nothing to compare here: an AttributeError that escaped the call would fail the test
  // by itself.
  page.update_output_warning();  // a missing content pane is skipped
}

// A workbook moved away before Reload: the dialog names the reason and the
// file, not only the kind of the error.
TEST_F(Layout, ReloadOfAWorkbookMovedAwayNamesTheReasonAndTheFile) {
  auto& page = make_page();
  const std::string book = file("book.xls");
  fs::copy_file(FIXTURES + "three.xls", book);
  page.load_data_file(book);
  ASSERT_TRUE(page.table);
  // Removed after a successful load, so that Reload has a remembered name and goes to the file
  // instead of opening the dialog.
  fs::remove(book);
  button(page, "Reload")->invoke();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "IOError: No such file or directory  " + book);
}

TEST_F(Layout, ReloadEditAndExplore) {
  auto opener = std::make_shared<RecordingOpener>();
  // opener() creates a SpawnOpener when its slot is empty, and that starts a real program. The
  // recording one therefore goes in before any button is pressed.
  seriespanel::set_opener(opener);
  auto& page = make_page();
  button(page, "Edit")->invoke();  // no file: nothing
  EXPECT_TRUE(opener->opened.empty());
  button(page, "Reload")->invoke();  // no file: the dialog
  EXPECT_EQ(openOptions.size(), 1u);

  page.load_data_file(FIXTURES + "three.xls");
  // clear() drops the table but keeps the file name. Reload can thus load again without asking,
  // which the unchanged dialog count below confirms.
  page.clear();
  button(page, "Reload")->invoke();
  EXPECT_TRUE(page.table);
  EXPECT_EQ(openOptions.size(), 1u);
  button(page, "Edit")->invoke();
  ASSERT_EQ(opener->opened.size(), 1u);
  // open_with_system makes the path absolute and normal before the opener sees it, so the expected
  // value is built in the same way.
  EXPECT_EQ(opener->opened[0], fs::absolute(FIXTURES + "three.xls").lexically_normal().string());

  // Explore makes the missing folder and opens it.
  page.set_output_folder(file("out/series"));
  button(page, "Explore")->invoke();
  EXPECT_TRUE(fs::is_directory(file("out/series")));
  ASSERT_EQ(opener->opened.size(), 2u);
  EXPECT_EQ(opener->opened[1], file("out/series"));
  EXPECT_TRUE(errors.empty());

  // An output folder that is a file is not handed to the desktop.
  std::ofstream(file("report.xls")) << "x";
  page.set_output_folder(file("report.xls"));
  button(page, "Explore")->invoke();
  // The count stays at two: the check for a folder comes before the opener is called, and the user
  // gets a message instead.
  EXPECT_EQ(opener->opened.size(), 2u);
  EXPECT_EQ(errors, std::vector<std::string>{"The output folder is not a folder: " + file("report.xls")});

  // An empty output folder opens nothing, so the count doesn't change here either.
  page.set_output_folder("");
  page.explore_output_folder();
  EXPECT_EQ(opener->opened.size(), 2u);
}

// Each log is the exact prefix of calls made before the absent pane raised its error; the failing
// call itself isn't logged. Both pictures are handed over before either pane finishes, so without
// the edit area the view pane gets its picture but no after_background call.
TEST_F(Layout, ShowGeneratedStopsAtTheFirstMissingPane) {
  auto& page = make_page();
  struct Case {
    std::string absent;
    std::vector<std::string> log;
  } cases[] = {
      {"", {"get_image_view last", "from_background view", "get_image_edit recycle", "from_background edit",
            "after_background view", "after_background edit", "update_gui"}},
      {"viewPane", {"get_image_view last"}},
      {"editArea", {"get_image_view last", "from_background view", "get_image_edit recycle"}},
      {"contentPane", {"get_image_view last", "from_background view", "get_image_edit recycle",
                       "from_background edit", "after_background view", "after_background edit"}},
  };
  for (auto& c : cases) {
    window->log.clear();
    // Assigning replaces the set from the previous case. The empty name in the first case matches
    // no pane, so that run goes through to update_gui.
    window->absent = {c.absent};
    page.show_generated();
    EXPECT_EQ(window->log, c.log) << c.absent;
  }
}

// show_data catches AttributeError around generate_event alone. Without a place to generate, the
// data has still been stored; without a record sheet there is nowhere to store it, and the error
// goes on to the caller.
TEST_F(Layout, ShowDataIgnoresOnlyAMissingGeneration) {
  seriespanel::SeriesPreview preview;
  window->absent = {"generate_event"};
  preview.show_data("Hello");
  EXPECT_EQ(window->log, (std::vector<std::string>{"update_appconf", "update_data Hello"}));
  // Replaces the set, so generation is available again and the error can come from update_data
  // alone.
  window->absent = {"recordSheet"};
  EXPECT_THROW(preview.show_data("Hello"), tools::AttributeError);
}

// An empty result means that the error isn't one of the reported kinds and the caller has to deal
// with it. Among the IOErrors the number decides: 22 gives a short text without the path, 2 adds a
// question about a reserved name, and 28 shows just the reason and the path.
TEST(RowErrors, TheMessageOfEveryReportedKind) {
  struct Case {
    std::function<void()> raise;
    std::optional<std::string> text;
  } cases[] = {
      {[] { throw seriesrun::BatchScanCheckFailError("x"); }, "BatchScanCheckFailError: Code not readable. Row: 5"},
      {[] { throw seriesrun::BatchErrorCorrectionError("0"); },
       "BatchErrorCorrectionError: Readability critical. Row: 5"},
      {[] { throw codedoc::ExceptionCodeLengthOverflow(); },
       "Error: Code data length overflow. Row: 5. See the FAQ for details."},
      {[] { throw codedoc::ScanCheckFailError("Scan failed."); }, "ScanCheckFailError: Scan failed. Row: 5"},
      {[] { throw tools::IOError(22, "Invalid argument", "/out/a:b.png"); }, "Invalid filename. Row: 5"},
      {[] { throw tools::IOError(2, "No such file or directory", "/out/x.png"); },
       "IOError: No such file or directory  /out/x.png Reserved filename? Row: 5"},
      {[] { throw tools::IOError(28, "No space left on device", "/out/x.png"); },
       "IOError: No space left on device  /out/x.png Row: 5"},
      {[] { throw tools::KeyError("qrdata"); }, std::nullopt},
      {[] { throw std::runtime_error("odd"); }, std::nullopt},
  };
  for (auto& c : cases) {
    try {
      // Really throwing the error and catching it by reference keeps its dynamic type, which the
      // message depends on; a copy into a std::exception would lose it.
      c.raise();
    } catch (const std::exception& e) {
      EXPECT_EQ(seriespanel::row_error_text(e, 5), c.text) << tools::exc_info(e);
    }
  }
}

TEST_F(Layout, TheOutputFolderDialogOpensInTheNearestExistingFolder) {
  fs::create_directories(file("a/b"));
  // A plain file in the middle of a path: the search has to test for a folder, not merely for
  // existence, or it would stop at "a/plain".
  std::ofstream(file("a/plain")) << "not a folder";
  struct Case {
    std::string folder, expect;
  } cases[] = {
      {file("a/b"), file("a/b")},          // exists
      {file("a/b/c/d"), file("a/b")},      // two levels are missing
      {file("a/plain/x"), file("a")},      // a file is no folder
      {file("a/b/"), file("a/b/")},        // as given, trailing slash and all
      {"", ""},
  };
  // The search drops one component at a time until a folder exists: "a/b/c/d", "a/b/c", then
  // "a/b". A path that already exists comes back unchanged, even with its trailing slash, and an
  // empty one stays empty.
  for (const auto& c : cases) EXPECT_EQ(seriespanel::nearest_existing_folder(c.folder), c.expect) << c.folder;
  auto& page = make_page();
  // Neither "new" nor "out" exists, so the dialog has to open two levels up, in "a/b". Opening it
  // doesn't create the folders.
  page.set_output_folder(file("a/b/new/out"));
  page.ask_output_folder();
  ASSERT_EQ(dirOptions.size(), 1u);
  EXPECT_EQ(dirOptions[0].initialdir, file("a/b"));
}
