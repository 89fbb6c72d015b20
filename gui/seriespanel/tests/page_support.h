// What the series page tests share: a fake main window that logs every call
// (partners can be made absent), collected error dialogs, scripted dialogs
// and a page built in a frame of the root window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "seriespanel/page.h"
#include "seriesrun/codemaker.h"
#include "testkit/tempdir.h"
#include "tk/testing.h"
#include "tools/errors.h"
#include "widgetkit/widgetkit.h"

namespace seriespanel_test {

namespace sp = seriespanel;

// Stands in for the main window the page talks to. A method that depends on a partner calls need
// before it records anything, so a call to an absent partner throws and leaves no trace in log.
// Entries hold the method's short name and its argument, for instance "set_status_working 0", and
// tests compare them as exact strings.
class FakeWindow : public sp::MainWindow {
 public:
  std::vector<std::string> log;
  // The name "generate_event" works here too: it takes away that one call while the content pane
  // stays present.
  std::set<std::string> absent;  // "contentPane", "recordSheet", "viewPane", "editArea", "guiMain"
  std::function<void()> on_update_appconf;  // runs inside update_appconf
  std::function<void()> on_block;
  imaging::PicturePtr view, edit;  // what get_image_* hand out

  // Throws the same error type the tests expect from the real registry when a pane is not
  // registered. With absent = {"guiMain"}, block() throws before it logs or runs its hook.
  void need(const std::string& partner) {
    if (absent.count(partner)) throw tools::AttributeError("widgetkit has no attribute '" + partner + "'");
  }
  void update_appconf() override {
    need("contentPane");
    log.push_back("update_appconf");
    // Runs after the entry is logged, so a hook that reads log already finds "update_appconf" in
    // it.
    if (on_update_appconf) on_update_appconf();
  }
  void update_gui() override {
    need("contentPane");
    log.push_back("update_gui");
  }
  void set_status_working(bool grab) override {
    need("contentPane");
    log.push_back(std::string("set_status_working ") + (grab ? "1" : "0"));
  }
  void set_status_ok() override {
    need("contentPane");
    log.push_back("set_status_ok");
  }
  void warn_mask_pattern(bool flag) override {
    need("contentPane");
    (void)flag;
    // Counted instead of logged, so tests that check the order or emptiness of log are not
    // disturbed by it.
    ++warnMaskCalls;
  }
  void generate_event(bool warn) override {
    need("contentPane");
    need("generate_event");
    log.push_back(std::string("generate_event ") + (warn ? "1" : "0"));
  }
  void update_data(const std::string& s) override {
    need("recordSheet");
    log.push_back("update_data " + s);
  }
  void manage_from_background(sp::PictureArea a, const imaging::PicturePtr& p) override {
    need(a == sp::PictureArea::View ? "viewPane" : "editArea");
    log.push_back(std::string("from_background ") + (a == sp::PictureArea::View ? "view" : "edit"));
    // Both areas append to the same list in call order, so one code shown in both panes gives two
    // entries. The hook below fires for the view picture alone, after it has been stored.
    handed.push_back(p);
    if (a == sp::PictureArea::View && on_handed) on_handed();
  }
  void manage_after_background(sp::PictureArea a) override {
    need(a == sp::PictureArea::View ? "viewPane" : "editArea");
    log.push_back(std::string("after_background ") + (a == sp::PictureArea::View ? "view" : "edit"));
  }
  void block() override {
    need("guiMain");
    log.push_back("block");
    if (on_block) on_block();
  }
  void unblock() override {
    need("guiMain");
    log.push_back("unblock");
  }
  imaging::PicturePtr get_image_view_last() override {
    // There is no partner check here: pictures can be fetched even when the panes are absent. The
    // entry is logged whichever source supplies the picture.
    log.push_back("get_image_view last");
    return realPictures ? codedoc::q().get_image_view({.last = true}) : view;
  }
  imaging::PicturePtr get_image_edit_recycle() override {
    log.push_back("get_image_edit recycle");
    return realPictures ? codedoc::q().get_image_edit({.recycle = true}) : edit;
  }
  bool realPictures = false;  // the design document's pictures instead of view and edit
  std::function<void()> on_handed;  // runs when the view picture is handed over
  int warnMaskCalls = 0;
  std::vector<imaging::PicturePtr> handed;  // the pictures given to the panes

  // Compares whole entries: count("block") does not include "unblock", and an "update_data" entry
  // is found only together with its text.
  size_t count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
};

class PageTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    appconf::new_project();
    dir = testkit::temp_folder();
    // Emptied first, so that files left under the same path cannot pass for output of this test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    appconf::prj().set_attr("path", dir.string());
    window = std::make_shared<FakeWindow>();
    sp::set_main_window(window);
    widgetkit::state().pFrame = nullptr;
    // The handler captures this fixture, which is why TearDown replaces it before the fixture is
    // destroyed. Messages pile up in errors and no dialog has to be answered.
    widgetkit::register_error_dialog([this](tk::Widget&, const std::string& text) { errors.push_back(text); });
    widgetkit::state().root.set(tk::root());
    if (!widgetkit::state().styles_ready) widgetkit::init_styles();
    auto& d = sp::dialogs();
    // Each scripted dialog keeps a copy of its options for later checks, then returns at once with
    // the next queued answer.
    d.askopenfilename = [this](const tk::FileDialogOptions& o) {
      openOptions.push_back(o);
      return next(openAnswers);
    };
    d.asksaveasfilename = [this](const tk::FileDialogOptions& o) {
      saveOptions.push_back(o);
      return next(saveAnswers);
    };
    d.askdirectory = [this](const tk::DirectoryDialogOptions& o) {
      dirOptions.push_back(o);
      return next(dirAnswers);
    };
  }
  void TearDown() override {
    // Pages go first, while the main window, the dialogs and the Tk root they were built on still
    // exist. The folder is removed last, after the GUI has been shut down.
    pages.clear();
    sp::set_main_window(nullptr);
    sp::set_opener(nullptr);
    sp::reset_dialogs();
    widgetkit::register_error_dialog(nullptr);
    widgetkit::state().pFrame = nullptr;
    widgetkit::state().root.reset();
    // Some tests set a document that is a local variable of the test body and is gone by now, so
    // the pointer is cleared before another test runs.
    seriesrun::set_design_document(nullptr);
    GuiTest::TearDown();
    std::filesystem::remove_all(dir);
  }

  // Takes answers in the order they were queued, each once. An empty queue gives "", which is how
  // a test plays a cancelled dialog.
  static std::string next(std::deque<std::string>& answers) {
    if (answers.empty()) return "";
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }

  // A page of class P with its widgets in a frame of the root window.
  template <class P = sp::SeriesPage>
  P& make_page() {
    // Every page gets its own frame in the same grid cell. Earlier pages stay alive in pages until
    // TearDown, and the returned reference stays valid when that vector grows, because the page
    // itself is on the heap.
    auto frame = tk::make<widgetkit::Frame>(tk::root(), tk::Options{});
    frame->grid({{"row", 0}, {"column", 0}, {"sticky", "nesw"}});
    auto page = std::make_unique<P>(frame);
    page->build_fields();
    P& ref = *page;
    pages.push_back(std::move(page));
    return ref;
  }

  // A button of the page by its text.
  static std::shared_ptr<widgetkit::Button> button(sp::SeriesPage& page, const std::string& text) {
    for (auto& b : page.buttons)
      if (b->cget("text") == text) return b;
    // Records a failure without ending the test; the caller then gets null.
    ADD_FAILURE() << "no button " << text;
    return nullptr;
  }

  // Asks only whether the widget is managed by grid, which has no information for a widget taken
  // out of it.
  static bool shown(const tk::Widget& w) { return !w.grid_info().empty(); }

  std::filesystem::path dir;
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::shared_ptr<FakeWindow> window;
  std::vector<std::string> errors;
  std::deque<std::string> openAnswers, saveAnswers, dirAnswers;
  std::vector<tk::FileDialogOptions> openOptions, saveOptions;
  std::vector<tk::DirectoryDialogOptions> dirOptions;
  std::vector<std::unique_ptr<sp::SeriesPage>> pages;
};

// An opener that records what it was asked to open.
class RecordingOpener : public sp::Opener {
 public:
  std::vector<std::string> opened;
  void open(const std::string& p) override { opened.push_back(p); }
};

}  // namespace seriespanel_test
