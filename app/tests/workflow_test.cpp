// The main workflow in the window bin/glyphora opens (started in-process as
// main() starts it, with every pane), driven with real X input (xdotool):
// edit, generate, the views current again, a module click; the check report
// of mode "easy"; the error dialog; a Return during a series run; the
// content editor panels that are not shown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <set>

#include "app/host.h"
#include "app/wires.h"
#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "contentpane/contentpane.h"
#include "imaging/convert.h"
#include "imaging/png_io.h"
#include "recordsheet/batch.h"
#include "recordsheet/panel.h"
#include "stylepane/stylepane.h"
#include "testkit/command.h"
#include "testkit/logo.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "viewpane/viewpane.h"
#include "pane_slots.h"
#include "xdo.h"

namespace {

namespace wk = widgetkit;
namespace fs = std::filesystem;

using app_test::click;
using app_test::xdo;

class Workflow : public tk::testing::GuiTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    start(GetParam());
  }
  void start(const std::string& mode) {
    appconf::new_project();  // nothing of an earlier test's design
    host = std::make_unique<app::Host>(tk::root());
    app::start(*host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = mode});
    pane = std::dynamic_pointer_cast<contentpane::ContentPane>(wk::lookup(wk::roles::contentPane));
    view = std::dynamic_pointer_cast<viewpane::ViewPane>(wk::lookup(wk::roles::viewPane));
    edit = std::dynamic_pointer_cast<viewpane::ViewPane>(wk::lookup(wk::roles::editArea));
    style = std::dynamic_pointer_cast<stylepane::StylePane>(wk::lookup(wk::roles::stylePane));
    ASSERT_TRUE(pane && view && edit && style);
    ASSERT_TRUE(settles([] { return tk::root()->winfo_viewable(); }));
    ASSERT_TRUE(settles([&] { return status() == "ok." && idle(); }));
  }
  void TearDown() override {
    app_test::forget_panes();
    pane.reset();
    view.reset();
    edit.reset();
    style.reset();
    host.reset();
    appconf::mode() = "easy";
    fs::remove_all(testkit::temp_folder());
    GuiTest::TearDown();
  }
  std::string status() const { return pane->labelStatus->get(); }
  // wait_for, whose limit leaves room for a loaded machine.
  template <class F>
  bool settles(F cond) {
    return wait_for(cond);
  }
  bool idle() const {
    return !host->busy() && !host->worker2pending() && !host->worker2running() && !host->worker1pending();
  }
  void type_into_entry(const std::string& text) {
    pane->entryQrData()->set("");
    pane->entryQrData()->focus_force();
    tk::update();
    xdo({"type", "--delay", "15", text});
  }
  // Return in the entry, then waits for the generation and the jobs after it.
  void generate_by_return() {
    pane->set_status_bar("");
    pane->entryQrData()->focus_force();
    tk::update();
    xdo({"key", "Return"});
    ASSERT_TRUE(settles([&] { return status() == "ok." && idle(); })) << status();
  }
  std::string check_line() const {
    auto& c = *pane->labelInfoCheck();
    return c.info ? c.info->get() : c.label->get();
  }
  std::string check_colour() const {
    auto& c = *pane->labelInfoCheck();
    return c.info ? c.info->cget("foreground") : c.label->cget("foreground");
  }
  std::vector<std::string> decode(const imaging::PicturePtr& p) const {
    imaging::Picture g = imaging::convert(*p, imaging::Mode::L);
    return testkit::zbar_qr_symbols(g.data, g.width, g.height);
  }

  std::unique_ptr<app::Host> host;
  std::shared_ptr<contentpane::ContentPane> pane;
  std::shared_ptr<viewpane::ViewPane> view, edit;
  std::shared_ptr<stylepane::StylePane> style;
};

// Typing greys the preview; Return generates and both views are current
// again, every time; the export writes the new code; a click forces a module.
TEST_P(Workflow, EachGenerationLeavesBothViewsCurrent) {
  const fs::path dir = testkit::temp_folder();
  fs::create_directories(dir);
  for (const std::string text : {"https://example.org/first", "second text, typed"}) {
    SCOPED_TRACE(text);
    type_into_entry(text);
    EXPECT_TRUE(view->grayedOut());  // the typed change greys the picture out
    EXPECT_THROW(view->export_rgb_to((dir / "stale.png").string()), viewpane::ExceptionGrayedOut);
    generate_by_return();
    EXPECT_FALSE(view->grayedOut());
    EXPECT_FALSE(edit->grayedOut());
    EXPECT_EQ(decode(view->canvasImage->pilIm), std::vector<std::string>{text});
    EXPECT_EQ(decode(edit->canvasImage->pilIm), std::vector<std::string>{text});
    const fs::path out = dir / "code.png";
    view->export_rgb_to(out.string());
    EXPECT_EQ(testkit::zbarimg(out), text);
  }

  // A plain click on a data module of the preview forces it.
  codedoc::CodeDocument& q = codedoc::q();
  const std::pair<int, int> m{9, 12};
  ASSERT_FALSE(q.pinWhite()->is_forced(m.first, m.second) || q.pinBlack()->is_forced(m.first, m.second));
  auto c = view->module_to_canvas(m);
  const int half = static_cast<int>(appconf::qr().attr("moduleSizePixels").as_int() * view->zoomFactor / 2);
  const int x = view->viewCan->winfo_rootx() + c.first + half, y = view->viewCan->winfo_rooty() + c.second + half;
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  ASSERT_TRUE(settles([&] { return view->cursorQrXy && *view->cursorQrXy == std::make_optional(m); }));
  EXPECT_TRUE(view->idCursorMod.has_value());  // the module cursor is drawn
  EXPECT_FALSE(host->spaceKey());  // released after the blanks typed in the entry
  EXPECT_TRUE(view->is_editable());
  xdo({"click", "1"});
  EXPECT_TRUE(settles([&] { return q.pinWhite()->is_forced(m.first, m.second) || q.pinBlack()->is_forced(m.first, m.second); }));
  EXPECT_TRUE(settles([&] { return idle(); }));
}

// A generation that fails leaves both views grey: no export of the old code.
TEST_P(Workflow, AFailedGenerationLeavesBothViewsGrey) {
  pane->labelComboQrVersion->set("1");
  pane->labelComboQrVersion->combo->event_generate("<<ComboboxSelected>>");
  type_into_entry("this text is far too long for version one");
  pane->entryQrData()->focus_force();
  tk::update();
  xdo({"key", "Return"});
  ASSERT_TRUE(settles([&] { return pane->labelStatus->cget("foreground") == "red" && idle(); })) << status();
  EXPECT_TRUE(view->grayedOut());
  EXPECT_TRUE(edit->grayedOut());
  EXPECT_THROW(view->export_rgb_to((testkit::temp_folder() / "old.png").string()), viewpane::ExceptionGrayedOut);
}

INSTANTIATE_TEST_SUITE_P(Modes, Workflow, ::testing::Values("easy", "expert"));

class EasyWindow : public Workflow {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    start("easy");
  }
};

// A generation in mode "easy" draws each view once, as the current picture:
// a second drawing of the same pictures would double the wait for them.
TEST_F(EasyWindow, AGenerationDrawsEachViewOnce) {
  type_into_entry("https://example.org/drawn-once");
  ASSERT_TRUE(view->grayedOut());
  const long long viewDraws = view->drawCount, editDraws = edit->drawCount;
  generate_by_return();
  EXPECT_EQ(view->drawCount - viewDraws, 1);
  EXPECT_EQ(edit->drawCount - editDraws, 1);
  EXPECT_FALSE(view->grayedOut());
  EXPECT_FALSE(edit->grayedOut());
  EXPECT_EQ(decode(view->canvasImage->pilIm), std::vector<std::string>{"https://example.org/drawn-once"});
}

// Every generation in mode "easy" is checked: the report of the design
// options pane's check in the content pane's check line, and the busy
// state ends.
TEST_F(EasyWindow, EveryGenerationIsCheckedAndReported) {
  type_into_entry("https://example.org/checked");
  pane->labelInfoCheck()->set("");
  generate_by_return();
  EXPECT_FALSE(host->busy());
  const std::string line = check_line();
  std::smatch mt;
  ASSERT_TRUE(std::regex_match(line, mt, std::regex(R"((-?\d+)/(\d+) \(-?\d+\.\d%\)  Recognized\.)"))) << line;
  // The words and the colour of the pane's own check of this design.
  auto numbers = codedoc::q().get_defects_number(true);
  ASSERT_TRUE(numbers);
  const stylepane::Verdict expected =
      stylepane::check_verdict(numbers->reserve(), numbers->correctablePerBlock, true, false);
  EXPECT_EQ(line, expected.text);
  EXPECT_EQ(check_colour(), expected.color);

  // A large logo at level L: the code no longer reads, and the report says so.
  pane->labelComboQrEcl->set("L (7%)");
  pane->labelComboQrEcl->combo->event_generate("<<ComboboxSelected>>");
  style->thumbOl->set_im(testkit::logo(120));
  style->spinSizeX->set(codedoc::q().get_size_pixels().first * 3 / 4);
  style->update_appconf();
  generate_by_return();
  EXPECT_TRUE(decode(view->canvasImage->pilIm).empty());
  const std::string bad = check_line();
  EXPECT_NE(bad.find(" NOT recognized!"), std::string::npos) << bad;
  EXPECT_EQ(check_colour(), "red");
  EXPECT_EQ(status(), "ok.");
}

// The check of a generation held on its thread: the window takes typed keys
// and a new generation of another design meanwhile. The held check's report
// (of the readable design) is never shown; the newer one's is, and it is
// the verdict of the unreadable design the views show.
TEST_F(EasyWindow, ANewGenerationDuringACheckIsReportedForThePictureShown) {
  // Shared with the check's thread, which may outlive this scope until the
  // host joins it.
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> checks{0};
    void release() {
      {
        std::lock_guard lk(m);
        open = true;
      }
      cv.notify_all();
    }
  };
  auto gate = std::make_shared<Gate>();
  host->check_worker().hook = [gate](std::stop_token) {
    if (gate->checks++ > 0) return;
    std::unique_lock lk(gate->m);  // the first check waits, newer generation or not
    gate->cv.wait_for(lk, std::chrono::seconds(30), [&] { return gate->open; });
  };
  struct Release {
    std::shared_ptr<Gate> gate;
    ~Release() { gate->release(); }
  } releaseAtEnd{gate};
  auto& checks = gate->checks;

  type_into_entry("https://example.org/held");
  pane->set_status_bar("");
  pane->entryQrData()->focus_force();
  tk::update();
  xdo({"key", "Return"});
  ASSERT_TRUE(settles([&] { return status() == "ok." && checks.load() == 1 && !host->worker2running(); }));
  EXPECT_EQ(decode(view->canvasImage->pilIm), std::vector<std::string>{"https://example.org/held"});
  EXPECT_TRUE(host->worker1pending());
  EXPECT_TRUE(host->busy());
  EXPECT_EQ(check_line(), "");

  // Keys while the check runs.
  type_into_entry("https://example.org/unreadable");
  ASSERT_TRUE(settles([&] { return pane->entryQrData()->get() == "https://example.org/unreadable"; }));
  // A large logo at level L, and Return: the newer generation.
  pane->labelComboQrEcl->set("L (7%)");
  pane->labelComboQrEcl->combo->event_generate("<<ComboboxSelected>>");
  style->thumbOl->set_im(testkit::logo(120));
  style->spinSizeX->set(codedoc::q().get_size_pixels().first * 3 / 4);
  style->update_appconf();
  pane->set_status_bar("");
  pane->entryQrData()->focus_force();
  tk::update();
  xdo({"key", "Return"});
  ASSERT_TRUE(settles([&] { return status() == "ok." && !host->worker2running() && !host->worker2pending(); }));
  EXPECT_TRUE(decode(view->canvasImage->pilIm).empty());
  EXPECT_EQ(checks.load(), 1);  // the newer check waits for the held one's thread

  gate->release();
  std::set<std::string> seen;
  ASSERT_TRUE(settles([&] {
    seen.insert(check_line());
    return idle();
  }));
  for (auto& line : seen) EXPECT_EQ(line.find("  Recognized."), std::string::npos) << line;
  const std::string line = check_line();
  EXPECT_NE(line.find(" NOT recognized!"), std::string::npos) << line;
  EXPECT_EQ(check_colour(), "red");
  auto numbers = codedoc::q().get_defects_number(true);
  ASSERT_TRUE(numbers);
  EXPECT_EQ(line, stylepane::check_verdict(numbers->reserve(), numbers->correctablePerBlock, false,
                                           numbers->alignmentDamaged.value_or(false))
                      .text);
  EXPECT_EQ(checks.load(), 2);
}

// An error of the running program comes in the application's dialog.
TEST_F(EasyWindow, ErrorsAreShownInTheSimpleDialog) {
  const fs::path dir = testkit::temp_folder();
  fs::create_directories(dir);
  const fs::path notBook = dir / "notes.xls";
  { std::ofstream(notBook) << "this is no workbook\n"; }
  auto batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
  ASSERT_TRUE(batch);
  click(*pane->buttonBatch);
  ASSERT_TRUE(settles([&] { return batch->visible(); }));
  std::string title, messageClass, message, buttons;
  int pressed = -1;
  auto timedOut = answer_dialog([&](const std::string& w) {
    title = tk::callv({"wm", "title", w}).str();
    for (auto& c : tk::callv({"winfo", "children", w}).strings()) {
      const std::string cls = tk::callv({"winfo", "class", c}).str();
      if (cls == "Message") messageClass = cls, message = tk::callv({c, "cget", "-text"}).str();
      for (auto& b : tk::callv({"winfo", "children", c}).strings())
        if (tk::callv({"winfo", "class", b}).str() == "TButton") buttons += tk::callv({b, "cget", "-text"}).str();
    }
    tk::callv({"focus", "-force", w});
    tk::update();
    // The user presses Return: the dialog's default, "OK".
    pressed = testkit::shell("xdotool key Return");
  });
  // Loaded from an event handler, as the "Open..." button loads it.
  bool loaded = false;
  tk::after(0, [&] {
    loaded = true;
    batch->batchDataPage->load_data_file(notBook.string());
  });
  ASSERT_TRUE(settles([&] { return loaded && !title.empty(); }));
  ASSERT_TRUE(settles([&] {
    for (auto& w : tk::root()->winfo_children())
      if (tk::callv({"winfo", "class", w}).str() == "Toplevel") return false;
    return true;
  }));  // closed by Return
  EXPECT_FALSE(*timedOut) << "Return did not close the dialog";
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(messageClass, "Message");
  EXPECT_NE(message.find(": "), std::string::npos) << message;  // the error's class, ": ", its message
  EXPECT_EQ(buttons, "OK");
  EXPECT_FALSE(batch->batchDataPage->table);
}

// Return and Alt+Return typed while a series runs change nothing: no
// generation during the run and none after it.
TEST_F(EasyWindow, ReturnDuringASeriesRunDoesNotGenerate) {
  const fs::path dir = testkit::temp_folder();
  fs::create_directories(dir / "out");
  auto batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
  ASSERT_TRUE(batch);
  pane->entryQrData()->set("the entry's own text");
  click(*pane->buttonBatch);
  ASSERT_TRUE(settles([&] { return batch->visible(); }));
  auto& page = *batch->batchDataPage;
  page.load_data_file(std::string(GLY_SOURCE_DIR) + "/gui/seriespanel/tests/fixtures/five.xls");
  ASSERT_TRUE(page.table);
  page.set_output_folder((dir / "out").string());
  ASSERT_TRUE(settles([&] { return idle(); }));  // the loaded file's first data set is shown
  int generations = 0;
  host->generation = [&] { ++generations; };
  bool sent = false;
  // Sent once the run holds the window (the timer fires in its first update):
  // the keys wait in the queue for the run's next event processing.
  tk::after(0, [&] {
    sent = host->blocked();
    testkit::shell("xdotool key Return key alt+Return");
  });
  page.run_png();
  EXPECT_TRUE(sent);
  EXPECT_EQ(page.labelProgress->get(), "5 / 5 ok");
  bool done = false;
  tk::after(300, [&] { done = true; });
  while (!done) tk::do_one_event(true);
  EXPECT_EQ(generations, 0);
  EXPECT_FALSE(host->worker2pending());
  const auto shown = decode(view->canvasImage->pilIm);  // a code of the series, not the entry's text
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("five rows: number ", 0), 0u) << shown[0];
  EXPECT_EQ(testkit::zbarimg(dir / "out" / "row5.png"), "five rows: number 5");
}

// A content editor panel that another panel or its "X" put away is out of
// view and takes no keys; shown again, it has kept its content.
TEST_F(EasyWindow, APanelPutAwayIsRemovedAndTakesNoInput) {
  auto sheet = std::dynamic_pointer_cast<recordsheet::RecordsheetPanel>(wk::lookup(wk::roles::recordSheet));
  auto batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
  ASSERT_TRUE(sheet && batch);
  EXPECT_FALSE(sheet->toggledFrame->winfo_ismapped());
  click(*pane->buttonData);
  ASSERT_TRUE(settles([&] { return sheet->visible(); }));
  sheet->switch_page(sheet->vcardPage);
  auto field = sheet->vcardPage->firstName->entry;
  ASSERT_TRUE(settles([&] { return field->winfo_viewable(); }));
  click(*field);
  xdo({"type", "--delay", "15", "Ann"});
  EXPECT_EQ(field->get(), "Ann");

  click(*pane->buttonBatch);
  ASSERT_TRUE(settles([&] { return batch->visible() && !sheet->visible(); }));
  click(*batch->closeButton);
  ASSERT_TRUE(settles([&] { return !batch->visible(); }));
  tk::update();
  EXPECT_FALSE(sheet->toggledFrame->winfo_ismapped());
  EXPECT_FALSE(batch->toggledFrame->winfo_ismapped());
  EXPECT_FALSE(field->winfo_viewable());
  // Keys typed now reach no field of the panel.
  xdo({"type", "--delay", "15", "xyz"});
  EXPECT_EQ(field->get(), "Ann");
  EXPECT_EQ(sheet->vcardPage->lastName->entry->get(), "");

  click(*pane->buttonData);
  ASSERT_TRUE(settles([&] { return sheet->visible() && field->winfo_viewable(); }));
  EXPECT_EQ(field->get(), "Ann");
}

// The error dialog holds the keyboard: keys typed while it is open reach
// the dialog, not the entry that had the focus; Return answers it; a
// generation asked for meanwhile waits until it is answered, and the keys
// go back to the entry.
TEST_F(EasyWindow, TheErrorDialogHoldsTheKeyboardAndHoldsBackGenerations) {
  type_into_entry("typed, not generated");
  ASSERT_TRUE(view->grayedOut());  // an export reports the stale preview in the dialog
  const std::string typed = pane->entryQrData()->get();
  const std::string entryPath = pane->entryQrData()->path();
  int generations = 0;
  host->generation = [&] { ++generations; };
  const std::string menu = tk::root()->cget("menu");
  ASSERT_FALSE(menu.empty());

  std::string dialog, focus, textWhileOpen;
  int keysInDialog = 0, generationsWhileOpen = -1;
  bool pendingWhileOpen = false, answered = false, rescued = false;
  tk::TimerId rescue = 0, watchTimer = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::function<void()> watch = [&] {
    const bool late = std::chrono::steady_clock::now() > deadline;
    if (dialog.empty()) {
      for (auto& w : tk::root()->winfo_children())
        if (tk::callv({"winfo", "class", w}).str() == "Toplevel" && tk::callv({"wm", "title", w}).str() == "Error" &&
            tk::callv({"winfo", "viewable", w}).str() == "1")
          dialog = w;
      if (dialog.empty()) {
        if (!late) watchTimer = tk::after(20, watch);
        return;
      }
      focus = tk::focus_get();
      tk::bind(dialog, "<KeyPress>", [&](const tk::Event&) {
        ++keysInDialog;
        return tk::Result::Continue;
      });
      pane->generate_event();  // a generation asked for while the dialog is open
      testkit::shell("xdotool type --delay 20 xyz");
    }
    if (keysInDialog < 3 && !late) {
      watchTimer = tk::after(20, watch);
      return;
    }
    textWhileOpen = pane->entryQrData()->get();
    generationsWhileOpen = generations;
    pendingWhileOpen = host->worker2pending();
    testkit::shell("xdotool key Return");
    // Should Return not answer it, the test still ends.
    rescue = tk::after(30000, [&] {
      rescue = 0;
      if (tk::callv({"winfo", "exists", dialog}).str() == "1") {
        rescued = true;
        tk::callv({"destroy", dialog});
      }
    });
  };
  tk::after(0, [&] {
    watchTimer = tk::after(20, watch);
    tk::callv({menu, "invoke", 0});  // "Export PNG (RGB color)..."
    answered = true;
  });
  // The test's own loop stands for the program's main loop, which the
  // dialog's loop nests in.
  tk::loop_until([&] { return answered; });
  tk::after_cancel(rescue);
  tk::after_cancel(watchTimer);
  EXPECT_FALSE(rescued) << "Return did not answer the dialog";
  ASSERT_FALSE(dialog.empty()) << "no error dialog";
  EXPECT_EQ(focus.rfind(dialog + ".", 0), 0u) << focus;  // inside the dialog: its OK button
  EXPECT_EQ(keysInDialog, 3);
  EXPECT_EQ(textWhileOpen, typed);
  EXPECT_EQ(generationsWhileOpen, 0);
  EXPECT_TRUE(pendingWhileOpen);
  EXPECT_TRUE(settles([&] { return generations == 1; }));       // the request runs now
  EXPECT_TRUE(settles([&] { return tk::focus_get() == entryPath; }));
  EXPECT_EQ(pane->entryQrData()->get(), typed);
}

class ExpertWindow : public Workflow {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    start("expert");
  }
};

// The error-correction level bits and the mask pattern of a plain code
// picture, read from the format information next to its top-left finder
// and from its copy at the other two finders. The dark pixels' box is the
// symbol; a finder's first row, 7 modules, gives the module size. The
// design may turn the symbol: every turn and mirror image is tried, the one
// whose two copies match a valid format word best wins.
struct FormatRead {
  int levelBits = -1, mask = -1, distance = 99, modules = 0;
};
FormatRead read_format(const imaging::Picture& grey) {
  auto px = [&](int x, int y) { return grey.data[static_cast<size_t>(y) * grey.width + x] < 128; };
  int x0 = grey.width, y0 = grey.height, x1 = -1, y1 = -1;
  for (int y = 0; y < grey.height; ++y)
    for (int x = 0; x < grey.width; ++x)
      if (px(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  if (x1 < 0) return {};
  int run = 0;
  while (x0 + run <= x1 && px(x0 + run, y0)) ++run;
  const int n = static_cast<int>(std::lround((x1 - x0 + 1) * 7.0 / run));
  const double mx = (x1 - x0 + 1) / static_cast<double>(n), my = (y1 - y0 + 1) / static_cast<double>(n);
  auto sample = [&](int col, int row) {
    return px(x0 + static_cast<int>((col + 0.5) * mx), y0 + static_cast<int>((row + 0.5) * my));
  };
  FormatRead best;
  best.modules = n;
  for (int turn = 0; turn < 8; ++turn) {
    // Module (col, row) of the upright symbol in the picture.
    auto dark = [&](int col, int row) -> int {
      if (turn & 4) std::swap(col, row);
      for (int k = 0; k < (turn & 3); ++k) {
        const int c = col;
        col = n - 1 - row;
        row = c;
      }
      return sample(col, row);
    };
    int first = 0, second = 0;
    for (int i = 0; i <= 5; ++i) first |= dark(8, i) << i;
    first |= dark(8, 7) << 6 | dark(8, 8) << 7 | dark(7, 8) << 8;
    for (int i = 9; i < 15; ++i) first |= dark(14 - i, 8) << i;
    for (int i = 0; i < 8; ++i) second |= dark(n - 1 - i, 8) << i;
    for (int i = 8; i < 15; ++i) second |= dark(8, n - 15 + i) << i;
    for (int data = 0; data < 32; ++data) {
      int rem = data;
      for (int k = 0; k < 10; ++k) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
      const int word = ((data << 10) | rem) ^ 0x5412;
      const int d = __builtin_popcount(word ^ first) + __builtin_popcount(word ^ second);
      if (d < best.distance) best = {data >> 3, data & 7, d, n};
    }
  }
  return best;
}

// After a generation in mode "expert" the busy animation stands still and
// "Current:" names the mask pattern of the code on the screen: the one the
// exported picture carries.
TEST_F(ExpertWindow, AGenerationStopsTheAnimationAndShowsItsOwnMask) {
  const fs::path dir = testkit::temp_folder();
  fs::create_directories(dir);
  pane->labelComboMaskPattern->set("auto");
  pane->labelComboMaskPattern->combo->event_generate("<<ComboboxSelected>>");
  ASSERT_EQ(appconf::qr().attr("maskPattern").as_int(), appconf::MASK_SETTING_AUTO);
  std::set<int> masks;
  for (const std::string text : {"https://example.org/mask/1", "zweiter Text", "3333333333", "mask four?"}) {
    SCOPED_TRACE(text);
    type_into_entry(text);
    generate_by_return();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(pane->busyAnim->running());
    const fs::path out = dir / "code.png";
    view->export_rgb_to(out.string());
    ASSERT_EQ(testkit::zbarimg(out), text);
    const FormatRead f = read_format(imaging::convert(imaging::read_png(out.string()), imaging::Mode::L));
    ASSERT_EQ(f.distance, 0) << f.modules << " modules";
    EXPECT_EQ(f.modules, 4 * appconf::qr().attr("version").as_int() + 17);
    EXPECT_EQ(f.levelBits, appconf::qr().attr("ecl").as_int());  // the same numbering: L 1, M 0, Q 3, H 2
    const std::string current = pane->labelInfoMaskCurrent->label->get();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(current, m, std::regex(R"(Current:\s*(\d+)  ps: )"))) << current;
    EXPECT_EQ(std::stoi(m[1]), f.mask) << current;
    masks.insert(f.mask);
  }
  EXPECT_GT(masks.size(), 1u);  // a display one generation late would show
}

}  // namespace
