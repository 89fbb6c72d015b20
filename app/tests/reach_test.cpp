// bin/glyphora on small and crowded screens under openbox, both modes: the
// window lies inside the work area, is shown at its final size and keeps
// the rows of the content pane apart; every control that the wheel has to
// bring into view is wheeled into view over the area that holds it (never
// over a scrollbar), clicked where a user clicks it, and does what it does.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "desktop.h"
#include "reach.h"
#include "xwatch.h"

namespace {

namespace fs = std::filesystem;
using app_test::Box;
using app_test::Desktop;
using app_test::Glyphora;
using app_test::Looker;
using app_test::poll_until;
using app_test::Spot;

struct Case {
  int width, height, taskbar;
  const char* mode;
};

std::string name_of(const Case& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.taskbar ? "_taskbar" : "") + "_" + c.mode;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " with a taskbar of " << c.taskbar << " pixels, mode " << c.mode;
}

class Reach : public app_test::DesktopFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare({"Xvfb", "openbox", "xdotool", "wish", "import", "xprop", "convert", "python3"},
                                    testkit::temp_folder()));  // of this test alone
  }
  void TearDown() override {
    close_program();
    watch.reset();  // before its desktop goes
    DesktopFixture::TearDown();
  }
  void open() {
    const Case c = GetParam();
    desk = std::make_unique<Desktop>(c.width, c.height, c.taskbar, dir / "x");
    ASSERT_TRUE(desk->ready) << "Xvfb with openbox did not come up";
    watch = std::make_unique<app_test::FrameWatch>(desk->display);
    ASSERT_TRUE(watch->watching());
    program = std::make_unique<Glyphora>(*desk, app_test::kBinary, c.mode, dir / "run");
    ASSERT_TRUE(program->ready) << "the main window did not appear";
    look = std::make_unique<Looker>(*desk, dir / "q");
    // Generated and checked once: the window is laid out.
    ASSERT_TRUE(poll_until([&] { return look->widget("ok.").found(); }, 60000));
  }
  void shot(const std::string& name) { desk->shot(dir / (name + ".png")); }
  // Wheels the control into view and expects it there.
  Spot reach(const std::string& what, const std::function<Spot()>& find) {
    const Spot s = look->wheel_into_view(find);
    EXPECT_TRUE(s.inside()) << what << ": " << s.text();
    if (s.inside()) checked.push_back(what);
    return s;
  }
  Spot reach_widget(const std::string& text) {
    return reach("\"" + text + "\"", [&] { return look->widget(text); });
  }
  Spot reach_beside(const std::string& caption) {
    return reach("the input beside \"" + caption + "\"", [&] { return look->beside(caption); });
  }
  // Rows never lie on top of each other: no two widgets of different grid
  // cells cover each other, and nothing in the content pane gets less
  // height than it asks for (Tk's grid squeezes rows into each other so).
  void expect_no_overlaps(const std::string& where) {
    const auto pairs = look->overlaps();
    std::string all;
    for (auto& p : pairs) all += "\n  " + p;
    EXPECT_TRUE(pairs.empty()) << where << ": widgets lie over each other:" << all;
    // The content pane: the window of the main window that holds its first section.
    std::string pane = look->widget("QR-Parameters").path;
    ASSERT_FALSE(pane.empty());
    pane = pane.substr(0, pane.find('.', 1));
    const auto small = look->squeezed(pane);
    all.clear();
    for (auto& p : small) all += "\n  " + p;
    EXPECT_TRUE(small.empty()) << where << ": the content pane is squeezed:" << all;
  }
  bool dialog_open(const std::string& title) {
    return !desk->run("xdotool search --onlyvisible --name '" + title + "'").empty();
  }
  // Chooses a file in the Tk file dialog that the click opened.
  void choose_file(const std::string& title, const fs::path& file) {
    ASSERT_TRUE(poll_until([&] { return dialog_open(title); }, 20000)) << title;
    desk->xdo("type --delay 10 '" + file.string() + "'");
    desk->xdo("key Return");
    ASSERT_TRUE(poll_until([&] { return !dialog_open(title); }, 20000)) << title;
  }
  // The window inside the work area with its frame, shown at its final size.
  void check_window() {
    const Box work = desk->work_area();
    const Box win = program->box(".");
    std::istringstream ext(desk->run("xprop -id " + std::to_string(program->window) + " _NET_FRAME_EXTENTS"));
    std::string word;
    int left = -1, right = -1, top = -1, bottom = -1;
    while (ext >> word && word != "=") {
    }
    char comma = 0;
    ext >> left >> comma >> right >> comma >> top >> comma >> bottom;
    ASSERT_GE(bottom, 0) << "openbox publishes its frame's extents";
    // The window the frame holds: the root window with the menu bar above it.
    std::istringstream info(desk->run("xwininfo -id " + std::to_string(program->window)));
    Box held;
    for (std::string line; std::getline(info, line);) {
      auto value = [&](const char* key, int& into) {
        if (auto p = line.find(key); p != std::string::npos) into = std::atoi(line.c_str() + p + std::strlen(key));
      };
      value("Absolute upper-left X:", held.x);
      value("Absolute upper-left Y:", held.y);
      value("Width:", held.w);
      value("Height:", held.h);
    }
    ASSERT_GT(held.h, win.h);
    EXPECT_EQ(held.bottom(), win.bottom());
    EXPECT_GE(held.x - left, work.x) << "the frame's left edge";
    EXPECT_LE(held.right() + right, work.right()) << "the frame's right edge";
    EXPECT_GE(held.y - top, work.y) << "the title bar";
    EXPECT_LE(held.bottom() + bottom, work.bottom()) << "the frame's foot ends at the taskbar, not in it";
    const auto sizes = watch->sizes_since_map(program->window);
    ASSERT_FALSE(sizes.empty()) << "the frame's mapping was seen";
    std::string seen;
    for (auto& [w, h] : sizes) seen += " " + std::to_string(w) + "x" + std::to_string(h);
    EXPECT_EQ(sizes.size(), 1u) << "mapped at its final size; the frame's sizes from its mapping on:" << seen;
    std::istringstream least(program->ask("minsize"));
    least >> leastW >> leastH;
    window = win;
  }

  std::unique_ptr<app_test::FrameWatch> watch;
  std::unique_ptr<Looker> look;
  std::vector<std::string> checked;
  int leastW = 0, leastH = 0;
  Box window;
};

TEST_P(Reach, EveryControlIsWheeledIntoViewAndDoesItsWork) {
  const Case c = GetParam();
  const bool expert = std::string(c.mode) == "expert";
  ASSERT_NO_FATAL_FAILURE(open());
  shot("start");
  ASSERT_NO_FATAL_FAILURE(check_window());
  expect_no_overlaps("at the start");

  // --- the content pane ---------------------------------------------------------------
  reach_widget("  Generate QR  ");
  reach_widget("ok.");
  if (expert) {
    for (const char* caption : {"Hide Bytes:", "DrawMg:", "CenterShrinkFactor:"}) reach_beside(caption);
    const Spot bias = reach_beside("ModuleThresholdBiasPercent:");
    expect_no_overlaps("the content pane scrolled to its foot");
    shot("content_foot");
    // Its up arrow, at the spin box's right end, steps the value.
    const std::string before = look->text_of(bias.path);
    desk->xdo("mousemove " + std::to_string(bias.box.right() - 5) + " " + std::to_string(bias.box.y + 5) + " click 1");
    EXPECT_TRUE(poll_until([&] { return look->text_of(bias.path) != before; }, 10000))
        << "the spin box's arrow: " << before;
    // "show edit" and "check" head the shared cell.
    reach_widget("show edit");
    const Spot check = reach_widget("check");
    expect_no_overlaps("with the check button in view");
    const Spot capacity = look->widget("Error correction capacity:");
    ASSERT_TRUE(capacity.found());
    const std::string info = program->ask("children " + program->ask("parent " + capacity.path));
    std::istringstream kids(info);
    std::string label, infoLabel;
    while (kids >> label)
      if (label != capacity.path) infoLabel = label;
    if (check.inside()) look->click(check.box);
    EXPECT_TRUE(poll_until([&] { return !look->text_of(infoLabel).empty(); }, 30000))
        << "the check reports the error correction capacity";
  }

  // --- the shared cell's scrollbar: arrows and trough ------------------------------------
  {
    const Spot masking = look->widget("Module masking");
    ASSERT_TRUE(masking.found());
    const Spot bar = look->area_scrollbar(masking.path);
    ASSERT_TRUE(bar.found()) << "the shared cell scrolls";
    EXPECT_TRUE(bar.inside()) << "the shared cell's scrollbar: " << bar.text();
    const Spot cell = look->area(masking.path);
    const int top = look->view_top(cell.path);
    auto press = [&](int y) { desk->xdo("mousemove " + std::to_string(bar.box.x + bar.box.w / 2) + " " +
                                        std::to_string(y) + " click 1"); };
    press(bar.box.bottom() - 4);  // the down arrow
    EXPECT_TRUE(poll_until([&] { return look->view_top(cell.path) == top + 15; }, 5000))
        << "the down arrow: " << look->view_top(cell.path) << " from " << top;
    press(bar.box.y + 4);  // the up arrow
    EXPECT_TRUE(poll_until([&] { return look->view_top(cell.path) == top; }, 5000)) << "the up arrow";
    // The trough below the thumb (the arrows are as long as the bar is wide): a page.
    const auto [first, last] = look->thumb(bar.path);
    const int troughTop = bar.box.y + bar.box.w, troughEnd = bar.box.bottom() - bar.box.w;
    const int thumbEnd = troughTop + static_cast<int>(last * (troughEnd - troughTop));
    ASSERT_GT(troughEnd - thumbEnd, 4) << "trough below the thumb, which shows " << first << " to " << last;
    press((thumbEnd + troughEnd) / 2);
    EXPECT_TRUE(poll_until([&] { return look->view_top(cell.path) > top + 15; }, 5000)) << "the trough";
    checked.push_back("the shared cell's scrollbar (arrows, trough)");
  }

  // --- the Batch panel: Run, Stop and the progress line ---------------------------------------
  {
    const fs::path data = dir / "rows.xls";
    testkit::run("/usr/bin/python3 '" + std::string(GLY_SOURCE_DIR) + "/app/tests/make_rows_xls.py' '" +
                 data.string() + "' 400");
    ASSERT_TRUE(fs::exists(data));
    const Spot batch = reach_widget("Batch...");
    look->click(batch.box);
    ASSERT_TRUE(poll_until([&] { return look->widget("Load...").found(); }, 20000));
    const Spot load = reach_widget("Load...");
    look->click(load.box);
    ASSERT_NO_FATAL_FAILURE(choose_file("Open .*Spreadsheet", data));
    ASSERT_TRUE(poll_until([&] { return look->widget("0 / 400").found(); }, 20000)) << "the progress line";
    const std::string run = "Run: Export .png (RGB Color)";
    // The Run/Stop row and the progress line under it, whole in view at once.
    Spot go = reach_widget(run);
    Spot progress = reach_widget("0 / 400");
    Spot stop = look->widget("Stop");
    go = look->widget(run);
    EXPECT_TRUE(go.inside()) << go.text();
    EXPECT_TRUE(stop.inside()) << stop.text();
    shot("batch");
    ASSERT_TRUE(go.inside() && stop.inside() && progress.inside());
    look->click(go.box);
    if (!poll_until([&] { return outputs().size() >= 3; }, 60000)) {
      shot("batch_run");
      FAIL() << "the run wrote nothing; the progress line: " << look->text_of(progress.path);
    }
    look->click(stop.box);
    EXPECT_TRUE(poll_until([&] { return look->text_of(progress.path).find("stopped") != std::string::npos; }, 30000))
        << "the progress line: " << look->text_of(progress.path);
    EXPECT_LT(outputs().size(), 400u) << "Stop ended the run";
    checked.push_back("Run, Stop and the progress line");
    const Spot close = reach_widget("X");
    look->click(close.box);
    EXPECT_TRUE(poll_until([&] { return !look->widget("Load...").found(); }, 20000)) << "the Batch panel closes";
  }

  // --- the design options: the light image's thumbnail -------------------------------------
  {
    const fs::path picture = dir / "light.png";
    testkit::run("convert -size 30x20 xc:orange '" + picture.string() + "'");
    ASSERT_TRUE(fs::exists(picture));
    const Spot thumb = reach_beside("Light image");
    if (thumb.inside()) {
      look->click(thumb.box);
      ASSERT_NO_FATAL_FAILURE(choose_file("Open file: Light image", picture));
      EXPECT_TRUE(poll_until([&] { return look->widget("Size: 30 x 20 [pixels]").found(); }, 20000))
          << "the light image's size line";
      shot("light_image");
    }
  }

  // --- Data...: the vCard page, its foot, and the panel's close button ---------------------
  {
    const Spot data = reach_widget("Data...");
    look->click(data.box);
    ASSERT_TRUE(poll_until([&] { return look->widget("X").found(); }, 20000));
    reach_widget("X");
    const Spot masking = look->widget("Recordsheet");
    const Spot bar = look->area_scrollbar(masking.path);
    EXPECT_TRUE(bar.inside()) << "the shared cell's scrollbar beside the panel: " << bar.text();
    const Spot type = reach_beside("Type");
    look->click(type.box);
    Spot item;
    ASSERT_TRUE(poll_until([&] { return (item = look->list_item(type.path, "vCard (contact data)")).found(); }, 10000));
    look->click(item.box);
    ASSERT_TRUE(poll_until([&] { return look->widget("Secondary address").found(); }, 10000)) << "the vCard page";
    reach_widget("Secondary address");
    const Spot note = reach_beside("Note");
    shot("vcard_note");
    if (note.inside()) {
      look->click(note.box);
      desk->xdo("type --delay 20 reached");
      EXPECT_TRUE(poll_until([&] { return look->entry_texts().find("NOTE:reached") != std::string::npos; }, 20000))
          << "the note reaches the content";
    }
    const Spot close = reach_widget("X");
    look->click(close.box);
    EXPECT_TRUE(poll_until([&] { return !look->widget("Secondary address").found(); }, 20000)) << "the panel closes";
  }

  std::string list;
  for (auto& what : checked) list += (list.empty() ? "" : "; ") + what;
  std::cout << "[reach] " << name_of(c) << ": work area " << desk->work_area().w << "x" << desk->work_area().h
            << ", window " << window.w << "x" << window.h << ", least size " << leastW << "x" << leastH
            << "; in view and used: " << list << std::endl;
  RecordProperty("least_size", std::to_string(leastW) + "x" + std::to_string(leastH));
}

INSTANTIATE_TEST_SUITE_P(Screens, Reach,
                         ::testing::Values(Case{800, 600, 0, "easy"}, Case{800, 600, 0, "expert"},
                                           Case{1024, 600, 0, "easy"}, Case{1024, 600, 0, "expert"},
                                           Case{1024, 600, 40, "easy"}, Case{1024, 600, 40, "expert"},
                                           Case{1366, 768, 40, "easy"}, Case{1366, 768, 40, "expert"},
                                           Case{1280, 720, 0, "expert"}),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
