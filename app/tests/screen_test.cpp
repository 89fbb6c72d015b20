// The main window on a screen of a common size (1600 × 1000, an X server of
// this test's own): panning at 400 % leaves no blank canvas, a size the
// user gave the window survives zooming and goes to the views, both modes
// fit the screen, and long file names and messages do not widen the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "app/host.h"
#include "app/wires.h"
#include "appconf/appconf.h"
#include "contentpane/contentpane.h"
#include "imaging/png_io.h"
#include "recordsheet/batch.h"
#include "stylepane/stylepane.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "testkit/xserver.h"
#include "tk/testing.h"
#include "viewpane/viewpane.h"
#include "pane_slots.h"
#include "xdo.h"

namespace {

namespace wk = widgetkit;
namespace fs = std::filesystem;

using app_test::click;
using app_test::xdo;

constexpr int kScreenW = 1600, kScreenH = 1000;

// An X server 1600 × 1000 for this test binary alone, with Tk's display
// opened on it before the first test.
class OwnScreen : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
      if (!testkit::have(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    if (!missing.empty()) return;
    server = std::make_unique<testkit::XServer>(kScreenW, kScreenH);
    if (!server->ready()) {
      failure = server->failure();
      return;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    // Tk connects right after the server's probe: a start the server
    // refused is tried again, for a minute at most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int attempt = 1;; ++attempt) {
      try {
        tk::interp();
        ready = true;
        return;
      } catch (const std::exception& e) {
        const std::string said = e.what();
        if (said.find("couldn't connect to display") == std::string::npos ||
            std::chrono::steady_clock::now() >= end) {
          failure = "Tk could not connect to " + server->display() + " (start " + std::to_string(attempt) +
                    "): " + said;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100 * attempt, 1000)));
    }
  }
  void TearDown() override { server.reset(); }
  static inline bool ready = false;
  static inline std::string missing;  // tools not installed (scripts/deps.txt has them)
  static inline std::string failure;  // why the screen is not there

 private:
  std::unique_ptr<testkit::XServer> server;
};

[[maybe_unused]] ::testing::Environment* const own_screen = ::testing::AddGlobalTestEnvironment(new OwnScreen);

// Position and size of an X window, as xwininfo reports them.
struct XBox {
  int x = -1, y = -1, w = 0, h = 0;
};
XBox xwininfo(const std::string& id) {
  const std::string out = testkit::command_output("xwininfo -id " + id);
  auto field = [&](const std::string& name) {
    std::smatch m;
    if (std::regex_search(out, m, std::regex(name + ":\\s+(-?\\d+)"))) return std::stoi(m[1]);
    return -1;
  };
  return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

class Screen : public tk::testing::GuiTest {
 protected:
  void start(const std::string& mode) {
    GuiTest::SetUp();
    tk::root()->geometry("");  // no size given: the window takes what it asks for
    host = std::make_unique<app::Host>(tk::root());
    app::start(*host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = mode});
    pane = std::dynamic_pointer_cast<contentpane::ContentPane>(wk::lookup(wk::roles::contentPane));
    view = std::dynamic_pointer_cast<viewpane::ViewPane>(wk::lookup(wk::roles::viewPane));
    edit = std::dynamic_pointer_cast<viewpane::ViewPane>(wk::lookup(wk::roles::editArea));
    ASSERT_TRUE(pane && view && edit);
    ASSERT_TRUE(wait_for([] { return tk::root()->winfo_viewable(); }));
    ASSERT_TRUE(wait_for([&] { return pane->labelStatus->get() == "ok."; })) << pane->labelStatus->get();
    settle();
  }
  // start() sets the window up, with the mode of the test.
  void SetUp() override {
    ASSERT_TRUE(OwnScreen::missing.empty()) << "not installed: " << OwnScreen::missing;
    ASSERT_TRUE(OwnScreen::ready) << OwnScreen::failure;
  }
  void TearDown() override {
    if (!host) return;
    app_test::forget_panes();
    pane.reset();
    view.reset();
    edit.reset();
    host.reset();
    fs::remove_all(testkit::temp_folder());
    GuiTest::TearDown();
  }
  // Lets pending configure and redraw events through.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      tk::update();
      usleep(20000);
    }
  }
  std::string window_id() const {
    std::string id = testkit::command_output("xdotool search --name '^Glyphora$'");
    return id.substr(0, id.find('\n'));
  }
  XBox window_box() const { return xwininfo(window_id()); }
  // The canvas of a view as the screen shows it.
  imaging::Picture screen_of(const tk::Widget& w) {
    fs::create_directories(testkit::temp_folder());
    const fs::path shot = testkit::temp_folder() / "screen.png";
    testkit::run("import -window root " + shot.string());
    imaging::Picture s = imaging::read_png(shot.string());
    const int x0 = w.winfo_rootx(), y0 = w.winfo_rooty(), cw = w.winfo_width(), ch = w.winfo_height();
    imaging::Picture out{imaging::Mode::RGB, cw, ch, std::vector<uint8_t>(static_cast<size_t>(cw) * ch * 3)};
    const int bands = s.mode == imaging::Mode::RGBA ? 4 : 3;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        for (int b = 0; b < 3; ++b)
          out.data[(static_cast<size_t>(y) * cw + x) * 3 + b] =
              s.data[(static_cast<size_t>(y0 + y) * s.width + x0 + x) * bands + b];
    return out;
  }
  // Pixels of the canvas background (#eaeaea): canvas the picture should cover.
  static int blank_pixels(const imaging::Picture& p) {
    int n = 0;
    for (size_t k = 0; k + 2 < p.data.size(); k += 3)
      if (p.data[k] == 0xea && p.data[k + 1] == 0xea && p.data[k + 2] == 0xea) ++n;
    return n;
  }
  // Moves the pointer to (dx, dy) in w.
  static void point_at(const tk::Widget& w, int dx, int dy) {
    xdo({"mousemove", std::to_string(w.winfo_rootx() + dx), std::to_string(w.winfo_rooty() + dy)});
  }

  std::unique_ptr<app::Host> host;
  std::shared_ptr<contentpane::ContentPane> pane;
  std::shared_ptr<viewpane::ViewPane> view, edit;
};

TEST_F(Screen, APanAt400PercentLeavesNoBlankCanvas) {
  ASSERT_NO_FATAL_FAILURE(start("easy"));
  auto& can = *view->viewCan;
  auto to_corner = [&] {
    view->set_zoom(4.0);
    view->display_gui();
    can.xview_moveto(0);
    can.yview_moveto(0);
    settle();
    ASSERT_EQ(blank_pixels(screen_of(can)), 0);  // the whole canvas shows the picture
  };
  const int w = can.winfo_width(), h = can.winfo_height();
  ASSERT_GT(w, 250);
  ASSERT_GT(h, 150);
  // Middle button: pressed, moved 200 × 100 pixels in one step, released.
  to_corner();
  point_at(can, w - 20, h - 20);
  xdo({"mousedown", "2"});
  xdo({"mousemove_relative", "--", "-200", "-100"});
  settle();
  EXPECT_NEAR(view->viewBox->x0, 200, 2);  // the view moved with the pointer
  EXPECT_NEAR(view->viewBox->y0, 100, 2);
  EXPECT_EQ(blank_pixels(screen_of(can)), 0) << "during the drag";
  xdo({"mouseup", "2"});
  settle();
  EXPECT_EQ(blank_pixels(screen_of(can)), 0) << "after the release";

  // The same with the space bar held and the left button.
  to_corner();
  can.focus_force();
  settle();
  point_at(can, w - 20, h - 20);
  xdo({"keydown", "space", "mousedown", "1"});
  xdo({"mousemove_relative", "--", "-200", "-100"});
  settle();
  EXPECT_NEAR(view->viewBox->x0, 200, 2);
  EXPECT_EQ(blank_pixels(screen_of(can)), 0) << "during the Space drag";
  xdo({"mouseup", "1", "keyup", "space"});
  settle();
  EXPECT_EQ(blank_pixels(screen_of(can)), 0) << "after the Space drag";
  EXPECT_FALSE(host->spaceKey());
}

TEST_F(Screen, ZoomingKeepsTheSizeTheUserGaveTheWindowAndTheViewsUseIt) {
  ASSERT_NO_FATAL_FAILURE(start("easy"));
  const int vw = view->viewCan->winfo_width(), vh = view->viewCan->winfo_height();
  const int ew = edit->viewCan->winfo_width(), eh = edit->viewCan->winfo_height();
  const XBox natural = window_box();
  ASSERT_LT(natural.w, 1500);
  ASSERT_LT(natural.h, 990);
  xdo({"windowsize", window_id(), "1500", "990"});
  ASSERT_TRUE(wait_for([&] { return window_box().w == 1500; }));
  settle();
  // Three wheel notches over the preview: 50 % to 400 %.
  point_at(*view->viewCan, vw / 2, vh / 2);
  for (int i = 0; i < 3; ++i) {
    xdo({"click", "4"});
    settle();
  }
  ASSERT_TRUE(wait_for([&] { return view->zoomFactor == 4.0; })) << view->zoomFactor;
  settle();
  const XBox after = window_box();
  EXPECT_EQ(after.w, 1500);
  EXPECT_EQ(after.h, 990);
  // The larger window went to both views, in width and in height.
  EXPECT_GT(view->viewCan->winfo_width(), vw);
  EXPECT_GT(view->viewCan->winfo_height(), vh);
  EXPECT_GT(edit->viewCan->winfo_width(), ew);
  EXPECT_GT(edit->viewCan->winfo_height(), eh);
}

class BothModes : public Screen, public ::testing::WithParamInterface<std::string> {};

TEST_P(BothModes, TheWindowFitsTheScreenAndTheLastLineCanBeScrolledTo) {
  ASSERT_NO_FATAL_FAILURE(start(GetParam()));
  const XBox b = window_box();
  EXPECT_GE(b.x, 0);
  EXPECT_GE(b.y, 0);
  EXPECT_LE(b.x + b.w, kScreenW) << "width " << b.w;
  EXPECT_LE(b.y + b.h, kScreenH) << "height " << b.h;

  // The light picture's "File:" line, at the foot of the design options pane.
  auto style = std::dynamic_pointer_cast<stylepane::StylePane>(wk::lookup(wk::roles::stylePane));
  ASSERT_TRUE(style && style->thumbBg);
  auto& line = *style->thumbBg->labelInfoFile;
  auto& cell = *host->shared_scroll->canvas;
  // The wheel over the design options pane scrolls the cell, where there is
  // something to scroll to, and never zooms the preview entered before.
  const double zoom = view->zoomFactor;
  point_at(*view->viewCan, 50, 50);
  point_at(*style->thumbBg, 5, 5);
  for (int i = 0; i < 3; ++i) xdo({"click", "5"});
  settle();
  EXPECT_EQ(view->zoomFactor, zoom);
  if (host->shared_cell->winfo_reqheight() > cell.winfo_height()) {
    EXPECT_GT(std::stod(cell.saved_yview()), 0.0);
  }
  cell.saved_yview({"moveto", 1.0});
  settle();
  const int bottom = line.winfo_rooty() + line.winfo_height();
  EXPECT_LE(bottom, cell.winfo_rooty() + cell.winfo_height()) << "inside the shared cell's view";
  EXPECT_GE(line.winfo_rooty(), cell.winfo_rooty());
  EXPECT_LE(bottom, kScreenH) << "on the screen";
  cell.saved_yview({"moveto", 0.0});
}

INSTANTIATE_TEST_SUITE_P(Modes, BothModes, ::testing::Values("easy", "expert"));

TEST_F(Screen, LongFileNamesPathsAndMessagesKeepTheWindowsWidth) {
  ASSERT_NO_FATAL_FAILURE(start("easy"));
  click(*pane->buttonBatch);
  auto batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
  ASSERT_TRUE(batch);
  ASSERT_TRUE(wait_for([&] { return batch->visible(); }));
  settle();
  const int width = tk::root()->winfo_width();
  const XBox before = window_box();

  // The data file in a folder whose path is 240 characters long.
  const std::string name = "/long_name.xls";
  fs::path folder = testkit::temp_folder();
  while (folder.string().size() + 41 + 10 + name.size() < 240) folder /= std::string(40, 'd');
  folder /= std::string(240 - folder.string().size() - 1 - name.size(), 'e');
  fs::create_directories(folder);
  const fs::path data = folder / "long_name.xls";
  ASSERT_EQ(data.string().size(), 240u);
  fs::copy_file(std::string(GLY_SOURCE_DIR) + "/gui/seriespanel/tests/fixtures/long_name.xls", data);
  auto& page = *batch->batchDataPage;
  page.load_data_file(data.string());
  ASSERT_TRUE(page.table);
  page.set_output_folder((folder / "out").string());
  settle();
  EXPECT_EQ(page.labelDataFile->get(), data.string());  // the whole path is kept ...
  EXPECT_NE(page.labelDataFile->shown(), data.string());  // ... and shown shortened
  EXPECT_EQ(tk::root()->winfo_width(), width);

  // The third row's name is too long for the file system: its message names it.
  page.run_png();
  settle();
  const std::string progress = page.labelProgress->get();
  EXPECT_EQ(progress.rfind("2 / 3 ", 0), 0u) << progress;
  EXPECT_NE(progress.find(std::string(300, 'n')), std::string::npos) << progress;
  EXPECT_EQ(page.labelProgress->cget("foreground"), "red");
  EXPECT_EQ(tk::root()->winfo_width(), width);
  EXPECT_EQ(window_box().w, before.w);

  // A long red status text wraps in its column.
  const int statusHeight = pane->labelStatus->winfo_height();
  pane->set_status_bar("ok.");
  pane->set_status_error("Error Maximize: Plain code not working " + std::string(200, 'x') +
                         " and a few more words to wrap");
  settle();
  EXPECT_EQ(tk::root()->winfo_width(), width);
  EXPECT_GT(pane->labelStatus->winfo_height(), statusHeight);
  EXPECT_LE(window_box().x + window_box().w, kScreenW);
}

}  // namespace
