// One run with real input through the X server (xdotool): a wheel turn, a
// Shift-click on a module, and the save dialog, where typing "code" must
// give "code.png".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pane_fixture.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"

namespace vptest {
namespace {

class RealWindow : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    ASSERT_TRUE(std::getenv("DISPLAY")) << "no X display";
    // The host tracks Shift from real key events; the fake does it here.
    tk::bind("all", "<KeyPress-Shift_L>", [this](const tk::Event&) { host.shift = true; return tk::Result::Continue; }, true);
    tk::bind("all", "<KeyRelease-Shift_L>", [this](const tk::Event&) { host.shift = false; return tk::Result::Continue; }, true);
  }
  void TearDown() override {
    tk::unbind("all", "<KeyPress-Shift_L>");
    tk::unbind("all", "<KeyRelease-Shift_L>");
    PaneTest::TearDown();
  }
  // Runs xdotool with the words and waits until it has finished.
  static void xdo(const std::string& words) { ASSERT_EQ(testkit::shell("xdotool " + words), 0) << words; }
  std::string screen(int x, int y) const {
    return std::to_string(pane->viewCan->winfo_rootx() + x) + " " + std::to_string(pane->viewCan->winfo_rooty() + y);
  }
};

TEST_F(RealWindow, WheelShiftClickAndTheSaveDialog) {
  appconf::qri().set_attr("typeFq", "light");
  build();
  show(1.0);
  pane->viewCan->focus_force();
  tk::update();

  // A real wheel turn over the canvas zooms in about the pointer.
  xdo("mousemove " + screen(120, 100) + " click 4");
  EXPECT_TRUE(wait_for([&] { return pane->zoomFactor == 2.0; })) << pane->zoomFactor;
  xdo("click 5");
  EXPECT_TRUE(wait_for([&] { return pane->zoomFactor == 1.0; })) << pane->zoomFactor;

  // Shift-click on a light module forces the opposite of "light": dark.
  const imaging::Picture& pic = *pane->canvasImage->pilIm;
  std::pair<int, int> m{-1, -1};
  for (int col = 9; col < 28 && m.first < 0; ++col)
    if (pic.px((col + 2) * 12 + 6, (10 + 2) * 12 + 6)[0] > 128) m = {col, 10};
  ASSERT_GE(m.first, 0);
  auto p = module_centre(m.first, m.second);
  xdo("mousemove " + screen(p.first, p.second));
  wait_for([&] { return pane->cursorQrXy && *pane->cursorQrXy == std::make_optional(m); });
  xdo("keydown shift click 1 keyup shift");
  EXPECT_TRUE(wait_for([&] { return codedoc::q().pinBlack()->is_forced(m.first, m.second); }));
  EXPECT_TRUE(wait_for([&] { return worker->worker2 == 1 && !host.shift; }));  // the release came too
  EXPECT_EQ(decode(*pane->canvasImage->pilIm), std::vector<std::string>{kText});

  // The save dialog: "code" typed and Return give code.png in the folder.
  const std::filesystem::path dir = testkit::temp_folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  appconf::prj().set_attr("path", dir.string());
  // Once the dialog is shown with Tk's focus in its entry, the entry gets
  // the X focus too (no window manager) and the user types.
  int typed = -1;
  auto timedOut = answer_dialog(
      [&](const std::string& d) {
        tk::callv({"focus", "-force", tk::callv({"focus", "-lastfor", d}).str()});
        tk::update();
        typed = testkit::shell("xdotool type --delay 40 code && xdotool key Return");
      },
      [](const std::string& d) { return tk::callv({"focus", "-lastfor", d}).str().rfind(d + ".", 0) == 0; });
  pane->save_dialog = tk::get_save_file;
  pane->export_rgb();
  EXPECT_FALSE(*timedOut) << "the dialog did not take the keys";
  EXPECT_EQ(typed, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "code.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "codepng"));
  EXPECT_EQ(testkit::zbarimg(dir / "code.png"), kText);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vptest
