// The data text's escape symbol in the main window bin/glyphora opens
// (started in-process as main() starts it, with every pane), driven with
// real X input (xdotool) and read back with zbar: the content editor opened
// and closed with no edit, text typed after a final escape symbol in the
// main entry, the vCard page's fields, and one text on every path (editor,
// main entry, project file, batch and back). This file is built once for a
// project whose escape symbol is "|" and once for one whose symbol is "~".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/wires.h"
#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "contactcard/contactcard.h"
#include "contentpane/contentpane.h"
#include "imaging/convert.h"
#include "recordsheet/batch.h"
#include "recordsheet/panel.h"
#include "seriespanel/page.h"
#include "testkit/child.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "viewpane/viewpane.h"
#include "pane_slots.h"
#include "xdo.h"

// The project's escape symbol and the name of the test suite built with it.
#ifndef GLY_ESCAPE
#define GLY_ESCAPE "|"
#define GLY_ESCAPE_SUITE BarWindow
#endif

namespace {

namespace wk = widgetkit;
namespace fs = std::filesystem;

using app_test::click;
using app_test::xdo;

const std::string E = GLY_ESCAPE;

// The text with every "^" made the project's escape symbol ("|" stays a "|").
std::string esc(std::string s) {
  for (char& c : s)
    if (c == '^') c = E[0];
  return s;
}

class EscapeWindow : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    dir = testkit::temp_folder() / "escape";
    fs::remove_all(dir);
    fs::create_directories(dir);
    appconf::new_project();
    appconf::prj().set_attr("escapeSymbol", E);
    host = std::make_unique<app::Host>(tk::root());
    app::start(*host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = "easy"});
    // The document takes the escape symbol once, when it is made.
    ASSERT_EQ(std::string(1, codedoc::q().fmt.esc()), E);
    pane = std::dynamic_pointer_cast<contentpane::ContentPane>(wk::lookup(wk::roles::contentPane));
    view = std::dynamic_pointer_cast<viewpane::ViewPane>(wk::lookup(wk::roles::viewPane));
    sheet = std::dynamic_pointer_cast<recordsheet::RecordsheetPanel>(wk::lookup(wk::roles::recordSheet));
    batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
    ASSERT_TRUE(pane && view && sheet && batch);
    ASSERT_TRUE(wait_for([] { return tk::root()->winfo_viewable(); }));
    ASSERT_TRUE(wait_for([&] { return status() == "ok." && idle(); }));
    // Room for a card whose "|" are written "=7C".
    appconf::qr().set_attr("version", 15);
    pane->update_gui();
  }
  void TearDown() override {
    app_test::forget_panes();
    pane.reset();
    view.reset();
    sheet.reset();
    batch.reset();
    host.reset();
    fs::remove_all(dir);
    GuiTest::TearDown();
  }

  std::string status() const { return pane->labelStatus->get(); }
  bool idle() const {
    return !host->busy() && !host->worker2pending() && !host->worker2running() && !host->worker1pending();
  }
  static std::string stored() { return appconf::qri().attr("dataSymString").as_text(); }
  // The stored text as a project file or a loaded table leaves it.
  void store(const std::string& text) {
    appconf::qri().set_attr("dataSymString", text);
    pane->update_gui();
  }
  std::vector<std::string> shown_code() const {
    imaging::Picture g = imaging::convert(*view->canvasImage->pilIm, imaging::Mode::L);
    return testkit::zbar_qr_symbols(g.data, g.width, g.height);
  }
  // Waits for the generation started and what follows it; the one text zbar
  // reads in the preview, or the error the status line shows.
  std::string generation_result() {
    EXPECT_TRUE(wait_for([&] {
      return idle() && (status() == "ok." || pane->labelStatus->cget("foreground") == "red");
    })) << status();
    if (status() != "ok.") return "error: " + status();
    auto found = shown_code();
    return found.size() == 1 ? found[0] : "(" + std::to_string(found.size()) + " symbols)";
  }
  // "Generate QR" clicked.
  std::string generated() {
    pane->set_status_bar("");
    click(*pane->buttonGenerate);
    return generation_result();
  }
  void open_editor() {
    click(*pane->buttonData);
    ASSERT_TRUE(wait_for([&] { return sheet->visible(); }));
    tk::update();
  }
  // Its "X" clicked.
  void close_editor() {
    click(*sheet->closeButton);
    ASSERT_TRUE(wait_for([&] { return !sheet->visible(); }));
    tk::update();
  }
  static void type_into(tk::Widget& w, const std::string& text) {
    w.focus_force();
    tk::update();
    xdo({"type", "--delay", "15", text});
  }
  // A click at the right end of the main entry puts the cursor after its
  // text; the keys typed follow, then Return generates.
  std::string typed_at_the_end_of_the_main_entry(const std::string& text) {
    auto& e = *pane->entryQrData();
    tk::update();
    xdo({"mousemove", std::to_string(e.winfo_rootx() + e.winfo_width() - 6),
         std::to_string(e.winfo_rooty() + e.winfo_height() / 2), "click", "1"});
    EXPECT_EQ(tk::focus_get(), e.path());
    if (!text.empty()) xdo({"type", "--delay", "15", text});
    pane->set_status_bar("");
    xdo({"key", "Return"});
    return generation_result();
  }
  std::string text_page_shows() const {
    return sheet->plainTextPage->textBox->text->tk::Text::get("1.0", "end -1c");
  }
  // A one-row sheet written by the committed script (python3-xlwt).
  fs::path make_sheet(const std::string& name, std::vector<std::string> words) {
    const fs::path file = dir / (name + ".xls");
    words.insert(words.begin(), {"/usr/bin/python3", std::string(GLY_TEST_DIR) + "/make_text_sheet.py", file.string()});
    testkit::Child script(words);
    EXPECT_EQ(script.wait(std::chrono::seconds(60)), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(file));
    return file;
  }
  // The value of a field of the card zbar read.
  static std::string card_field(const std::string& card, const std::string& key) {
    auto read = contactcard::loads(tools::Value(card));
    if (!read.record) return "(no card: " + card + ")";
    auto it = read.record->find(key);
    return it == read.record->end() ? "(no " + key + ")" : it->second.as_text();
  }

  fs::path dir;
  std::unique_ptr<app::Host> host;
  std::shared_ptr<contentpane::ContentPane> pane;
  std::shared_ptr<viewpane::ViewPane> view;
  std::shared_ptr<recordsheet::RecordsheetPanel> sheet;
  std::shared_ptr<recordsheet::BatchmanagerPanel> batch;
};

class GLY_ESCAPE_SUITE : public EscapeWindow {};

// Stored texts with format switches, wildcards and final escape symbols
// (the editor's pages cannot hold some of them in their fields): "Data..."
// and the editor's "X", twice, change neither the text nor the code.
TEST_F(GLY_ESCAPE_SUITE, OpeningAndClosingTheEditorChangesNothing) {
  const std::vector<std::string> texts = {
      "x^A^^",
      "^A123^bx^^",
      "ab^*cd^^",
      "ab^*cd|",
      "x^?y^",
      "x^?||",
      "Tom^",
      "Tom^^",
      "Tom^^^",
      "Tom|",
      "Tom||",
      "Tom|||",
      "^^",
      "a\nb^^",
      "http://example.org/^*^^",
      "https://example.org/a^^",
      "smsto:+12345:hi^*^^",
      "mailto:ann@example.org?subject=hi^?^^",
      "tel:+4930^*",
      "BEGIN:VCARD\nVERSION:2.1\nN:Lee;Ann^*;;;\nORG:x^^\nEND:VCARD",
  };
  for (const std::string& pattern : texts) {
    const std::string text = esc(pattern);
    SCOPED_TRACE(text);
    store(text);
    const std::string code = generated();
    EXPECT_EQ(stored(), text);
    for (int round = 0; round < 2; ++round) {
      open_editor();
      close_editor();
      EXPECT_EQ(stored(), text) << "round " << round;
      EXPECT_EQ(pane->get_data(), text) << "round " << round;
    }
    EXPECT_EQ(generated(), code);
  }
}

// A text that ends in an escape symbol or a "|" typed on the Text page, the
// editor closed, then more typed at the end of the main entry and Return:
// the code holds all of it as typed, and the Text page shows it so.
TEST_F(GLY_ESCAPE_SUITE, TextTypedAfterAFinalEscapeSymbolInTheMainEntryIsTakenAsTyped) {
  struct Case {
    std::string inEditor, inEntry;
  };
  std::vector<Case> cases = {{"Tom|", "Jerry"}, {"end|", " x"}, {"a||", "b"}};
  if (E != "|") cases.push_back({esc("Tom^"), "Jerry"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inEditor + " + " + c.inEntry);
    store("");  // opens on the Text page, empty
    open_editor();
    ASSERT_EQ(sheet->currentPage, sheet->plainTextPage);
    type_into(*sheet->plainTextPage->textBox->text, c.inEditor);
    EXPECT_TRUE(wait_for([&] { return text_page_shows() == c.inEditor; })) << text_page_shows();
    close_editor();
    EXPECT_EQ(typed_at_the_end_of_the_main_entry(c.inEntry), c.inEditor + c.inEntry);
    open_editor();
    EXPECT_EQ(sheet->currentPage, sheet->plainTextPage);
    EXPECT_EQ(text_page_shows(), c.inEditor + c.inEntry);
    close_editor();
  }
}

// Texts with the escape symbol and "|" typed into the vCard page's fields
// with real keys: the card in the code holds them as typed, and the fields
// show them so when the editor is opened again.
TEST_F(GLY_ESCAPE_SUITE, TextTypedIntoTheVCardPageReachesTheCardAsTyped) {
  open_editor();
  sheet->switch_page(sheet->vcardPage);
  auto& v = *sheet->vcardPage;
  v.clear();
  const struct Field {
    std::shared_ptr<recordsheet::DataField> field;
    std::string typed;
  } fields[] = {
      {v.firstName, esc("Call^Anna")},
      {v.lastName, esc("Tom ^ Jerry |")},
      {v.title, esc("^A123^*^")},
      {v.eMail, esc("a^b@example.com")},
  };
  for (const auto& f : fields) {
    type_into(*f.field->entry, f.typed);
    EXPECT_TRUE(wait_for([&] { return f.field->get() == f.typed; })) << f.field->get();
  }
  const std::string code = generated();
  for (const auto& f : fields) EXPECT_EQ(card_field(code, *f.field->vCode), f.typed) << code;
  const std::string text = stored();
  close_editor();
  EXPECT_EQ(generated(), code);
  open_editor();
  EXPECT_EQ(sheet->currentPage, sheet->vcardPage);
  for (const auto& f : fields) EXPECT_EQ(f.field->get(), f.typed);
  EXPECT_EQ(stored(), text);
  close_editor();
}

// One text on every path to the stored text: typed on the Text page, read
// from the main entry, saved in a project file and loaded, put into the
// window by a batch sheet that holds it (and written by the batch run), and
// back in the editor. Then a card typed on the vCard page, on the same
// paths, its batch sheet a vCard table.
TEST_F(GLY_ESCAPE_SUITE, EveryPathHoldsTheTextAsTyped) {
  const fs::path project = dir / "project.gly";
  const fs::path out = dir / "out";
  fs::create_directories(out);

  // The Text page.
  const std::string typed = esc("Tom| ^Jerry^");
  store("");
  open_editor();
  type_into(*sheet->plainTextPage->textBox->text, typed);
  EXPECT_TRUE(wait_for([&] { return text_page_shows() == typed; })) << text_page_shows();
  close_editor();
  const std::string text = stored();
  EXPECT_EQ(generated(), typed);
  // The main entry, with Return and no edit.
  EXPECT_EQ(pane->get_data(), text);
  EXPECT_EQ(typed_at_the_end_of_the_main_entry(""), typed);
  EXPECT_EQ(stored(), text);
  // A project file.
  appconf::save(project.string());
  appconf::new_project();
  pane->update_gui();
  appconf::load(project.string());
  pane->update_gui();
  EXPECT_EQ(stored(), text);
  EXPECT_EQ(pane->get_data(), text);
  EXPECT_EQ(generated(), typed);
  // A batch sheet whose data text is the stored text.
  store("");
  click(*pane->buttonBatch);
  ASSERT_TRUE(wait_for([&] { return batch->visible(); }));
  auto& dataPage = *batch->batchDataPage;
  pane->set_status_bar("");
  dataPage.load_data_file(make_sheet("texts", {"data", "row", text}).string());
  ASSERT_TRUE(dataPage.table);
  EXPECT_EQ(generation_result(), typed);
  EXPECT_EQ(stored(), text);
  dataPage.set_output_folder(out.string());
  dataPage.run_png();
  EXPECT_EQ(dataPage.labelProgress->get(), "1 / 1 ok");
  EXPECT_EQ(testkit::zbarimg(out / "row.png"), typed);
  click(*pane->buttonBatch);
  ASSERT_TRUE(wait_for([&] { return !batch->visible(); }));
  // And back.
  EXPECT_EQ(pane->get_data(), text);
  open_editor();
  EXPECT_EQ(sheet->currentPage, sheet->plainTextPage);
  EXPECT_EQ(text_page_shows(), typed);
  close_editor();
  EXPECT_EQ(stored(), text);
  EXPECT_EQ(generated(), typed);

  // The vCard page.
  const std::string name = esc("Call^Anna|"), org = esc("Tom ^ Jerry^");
  open_editor();
  sheet->switch_page(sheet->vcardPage);
  auto& v = *sheet->vcardPage;
  v.clear();
  type_into(*v.firstName->entry, name);
  type_into(*v.org->entry, org);
  EXPECT_TRUE(wait_for([&] { return v.org->get() == org; })) << v.org->get();
  close_editor();
  const std::string card = stored();
  auto holds_the_typed = [&](const std::string& code) {
    EXPECT_EQ(card_field(code, "firstName"), name) << code;
    EXPECT_EQ(card_field(code, "organisation"), org) << code;
  };
  holds_the_typed(generated());
  EXPECT_EQ(pane->get_data(), card);
  holds_the_typed(typed_at_the_end_of_the_main_entry(""));
  appconf::save(project.string());
  appconf::new_project();
  pane->update_gui();
  appconf::load(project.string());
  pane->update_gui();
  EXPECT_EQ(stored(), card);
  holds_the_typed(generated());
  // A vCard table with the typed texts.
  click(*pane->buttonBatch);
  ASSERT_TRUE(wait_for([&] { return batch->visible(); }));
  auto& cardPage = *batch->batchVCardPage;
  pane->set_status_bar("");
  cardPage.load_data_file(make_sheet("cards", {"vcard", "card", "firstName=" + name, "organisation=" + org}).string());
  ASSERT_TRUE(cardPage.table);
  holds_the_typed(generation_result());
  cardPage.set_output_folder(out.string());
  cardPage.run_png();
  EXPECT_EQ(cardPage.labelProgress->get(), "1 / 1 ok");
  holds_the_typed(testkit::zbarimg(out / "card.png"));
  click(*pane->buttonBatch);
  ASSERT_TRUE(wait_for([&] { return !batch->visible(); }));
  open_editor();
  EXPECT_EQ(sheet->currentPage, sheet->vcardPage);
  EXPECT_EQ(v.firstName->get(), name);
  EXPECT_EQ(v.org->get(), org);
  close_editor();
  holds_the_typed(generated());
}

}  // namespace
