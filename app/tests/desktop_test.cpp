// bin/glyphora on desktops of common sizes with a window manager (openbox):
// the Batch... panel shows Reload, Edit and Stop where a click reaches them
// and Stop ends a run; a window maximized above a taskbar, or made small,
// keeps Generate QR and the status line in reach; zooming and opening
// panels keep the size the window was given; a batch with duplicate file
// names says which rows lose their files and how many were replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "desktop.h"

namespace {

namespace fs = std::filesystem;
using app_test::Box;
using app_test::Glyphora;
using app_test::poll_until;

struct Screen {
  int w, h;
};

class DesktopTest : public app_test::DesktopFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare({"Xvfb", "openbox", "xdotool", "wish", "import", "zbarimg", "python3"},
                                    testkit::temp_folder() / "desktop"));
  }
  void open(Screen s, int bottomMargin, const std::string& mode) { start(s.w, s.h, bottomMargin, mode); }
  Box window() { return program->box("."); }
  // The scrollbar of the scrolled cell that shows the widget: the wheel over it scrolls the cell.
  Box cell_scrollbar(const std::string& path) {
    std::istringstream in(program->ask("scrollbar " + path));
    Box b;
    in >> b.x >> b.y >> b.w >> b.h;
    return b;
  }
  // Turns the wheel over the cell's scrollbar until the button is whole in view.
  Glyphora::Seen scroll_to(const std::string& text) {
    Glyphora::Seen s = program->button(text);
    for (int i = 0; i < 40 && !s.inside(); ++i) {
      // The hidden button is found by its text alone: any instance gives the cell.
      std::string any = program->ask("find '" + text + "'");
      const Box bar = cell_scrollbar(any);
      if (bar.w <= 0) break;
      desk->xdo("mousemove " + std::to_string(bar.x + bar.w / 2) + " " + std::to_string(bar.y + bar.h / 2) +
                " click 5");
      s = program->button(text);
    }
    return s;
  }
};

class BatchPanel : public DesktopTest, public ::testing::WithParamInterface<std::tuple<Screen, std::string>> {};

TEST_P(BatchPanel, ShowsReloadEditAndStopAndStopEndsARun) {
  const auto [screen, mode] = GetParam();
  ASSERT_NO_FATAL_FAILURE(open(screen, 0, mode));
  const fs::path data = dir / "rows.xls";
  testkit::run("/usr/bin/python3 '" + std::string(GLY_SOURCE_DIR) + "/app/tests/make_rows_xls.py' '" + data.string() +
               "' 3000");
  ASSERT_TRUE(fs::exists(data));

  program->click(program->button("Batch...").box);
  ASSERT_TRUE(poll_until([&] { return !program->button("Reload").path.empty(); }, 20000));
  desk->shot(dir / "batch.png");
  for (const char* text : {"Reload", "Edit", "Load..."}) {
    auto s = program->button(text);
    EXPECT_TRUE(s.inside()) << text << " at " << s.box.x << "," << s.box.y << " " << s.box.w << "x" << s.box.h
                            << " visible " << s.visible.x << "," << s.visible.y << " " << s.visible.w << "x"
                            << s.visible.h;
  }
  // The window lies on the screen.
  const Box win = window();
  EXPECT_LE(win.right(), screen.w);
  EXPECT_LE(win.bottom(), screen.h);

  // The data file, chosen in the open dialog as a user chooses it.
  program->click(program->button("Load...").box);
  ASSERT_TRUE(poll_until([&] { return !desk->run("xdotool search --onlyvisible --name 'Open .*Spreadsheet'").empty(); }, 20000));
  desk->xdo("type --delay 10 '" + data.string() + "'");
  desk->xdo("key Return");
  ASSERT_TRUE(poll_until([&] { return desk->run("xdotool search --onlyvisible --name 'Open .*Spreadsheet'").empty(); }, 20000));

  auto stop = scroll_to("Stop");
  ASSERT_TRUE(stop.inside()) << "Stop at " << stop.box.x << "," << stop.box.y << " visible " << stop.visible.x << ","
                             << stop.visible.y << " " << stop.visible.w << "x" << stop.visible.h;
  auto run = program->button("Run: Export .png (RGB Color)");
  ASSERT_TRUE(run.inside());
  program->click(run.box);
  ASSERT_TRUE(poll_until([&] { return outputs().size() >= 3; }, 60000)) << "the run wrote nothing";
  program->click(program->button("Stop").box);
  // Files stop appearing: the count holds for a second, long before 3000.
  size_t last = 0;
  ASSERT_TRUE(poll_until([&] {
    const size_t n = outputs().size();
    if (n != last) {
      last = n;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return outputs().size() == n;
  }, 60000));
  const auto files = outputs();
  EXPECT_LT(files.size(), 2000u) << "Stop did not stop the run";
  ASSERT_FALSE(files.empty());
  const std::string newest = *files.rbegin();  // row0001.png ... in row order
  const int row = std::stoi(newest.substr(3, 4));
  EXPECT_EQ(testkit::zbarimg(dir / "run" / "home" / "glyr-output" / newest), "desktop row " + std::to_string(row));
  EXPECT_TRUE(program->running());
}

INSTANTIATE_TEST_SUITE_P(Screens, BatchPanel,
                         ::testing::Combine(::testing::Values(Screen{1366, 768}, Screen{1600, 1000}),
                                            ::testing::Values("easy", "expert")),
                         [](const auto& info) {
                           const Screen s = std::get<0>(info.param);
                           return std::to_string(s.w) + "x" + std::to_string(s.h) + "_" + std::get<1>(info.param);
                         });

// A sheet of six rows with three file names, in a folder with workbooks of
// other letter cases: the open dialog lists every workbook ("Mixed.Xls"
// among them) and nothing else; loaded, the duplicate warning names the rows
// whose files later rows replace, without widening the window; after the
// run it is still shown, and the progress line says how many files were
// replaced. Each file holds the last row of its name.
TEST_F(DesktopTest, ABatchWithDuplicateNamesSaysWhatItReplaced) {
  const Screen screen{1366, 768};
  ASSERT_NO_FATAL_FAILURE(open(screen, 0, "easy"));
  const fs::path books = dir / "books";
  fs::create_directories(books);
  const fs::path fixture = fs::path(GLY_SOURCE_DIR) / "gui/seriespanel/tests/fixtures/duplicate_names.xls";
  for (const char* name : {"Mixed.Xls", "BOOK.XLSX", "lower.xlsx", "notes.txt", "card.vcf"})
    fs::copy_file(fixture, books / name);

  program->click(program->button("Batch...").box);
  ASSERT_TRUE(poll_until([&] { return !program->button("Load...").path.empty(); }, 20000));
  const Box before = window();
  program->click(program->button("Load...").box);
  ASSERT_TRUE(poll_until([&] { return !desk->run("xdotool search --onlyvisible --name 'Open .*Spreadsheet'").empty(); }, 20000));
  // The dialog opens in the project's folder: the user types the folder first.
  desk->xdo("type --delay 10 '" + books.string() + "/'");
  desk->xdo("key Return");
  std::string listed;
  EXPECT_TRUE(poll_until([&] {
    listed = program->ask("listed");
    return listed.find("Mixed.Xls") != std::string::npos;
  }, 20000)) << listed;
  std::set<std::string> names;
  std::istringstream lines(listed);
  for (std::string l; std::getline(lines, l);) names.insert(l);
  EXPECT_EQ(names, (std::set<std::string>{"BOOK.XLSX", "Mixed.Xls", "lower.xlsx"})) << listed;
  desk->xdo("type --delay 10 'Mixed.Xls'");
  desk->xdo("key Return");
  ASSERT_TRUE(poll_until([&] { return desk->run("xdotool search --onlyvisible --name 'Open .*Spreadsheet'").empty(); }, 20000));

  const std::string warning =
      "Warning: Duplicate output filenames.\n3 rows share a file name with an earlier row: rows 4, 6, 7.";
  const std::string label = program->ask("pathof 'Warning: Duplicate output filenames.'");
  ASSERT_FALSE(label.empty()) << "no duplicate warning";
  EXPECT_EQ(program->ask("textof 'Warning: Duplicate output filenames.'"), warning);
  EXPECT_EQ(program->ask("ismapped " + label), "1");
  const Box after = window();
  EXPECT_EQ(after.w, before.w) << "the warning widened the window";
  EXPECT_LE(after.right(), screen.w);

  auto run = scroll_to("Run: Export .png (RGB Color)");
  ASSERT_TRUE(run.inside());
  program->click(run.box);
  std::string progress;
  EXPECT_TRUE(poll_until([&] {
    progress = program->ask("textof '6 / 6'");
    return !progress.empty();
  }, 60000)) << program->ask("textof '0 / 6'");
  EXPECT_EQ(progress, "6 / 6 ok (3 files replaced by later rows)");
  EXPECT_EQ(program->ask("colourof " + program->ask("pathof '6 / 6'")), "black");
  EXPECT_EQ(program->ask("textof 'Warning: Duplicate output filenames.'"), warning);
  EXPECT_EQ(program->ask("ismapped " + label), "1");
  EXPECT_EQ(outputs(), (std::set<std::string>{"a.png", "b.png", "c.png"}));
  const fs::path out = dir / "run" / "home" / "glyr-output";
  EXPECT_EQ(testkit::zbarimg(out / "a.png"), "duplicate names: sheet row 7");
  EXPECT_EQ(testkit::zbarimg(out / "b.png"), "duplicate names: sheet row 6");
  EXPECT_EQ(testkit::zbarimg(out / "c.png"), "duplicate names: sheet row 5");
}

class SmallWindow : public DesktopTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // Generate QR and the status line lie whole in the window's visible part.
  void expect_main_controls(const std::string& where) {
    for (const char* text : {"  Generate QR  ", "ok."}) {
      auto s = program->button(text);
      EXPECT_TRUE(s.inside()) << where << ": '" << text << "' at " << s.box.x << "," << s.box.y << " " << s.box.w
                              << "x" << s.box.h << " visible " << s.visible.x << "," << s.visible.y << " "
                              << s.visible.w << "x" << s.visible.h;
    }
  }
  // Opening and closing the content editor, and a zoom step with the wheel
  // over the preview, leave the window's size as it is.
  void expect_size_kept(const std::string& where) {
    const Box before = window();
    auto same = [&] {
      const Box now = window();
      return now.w == before.w && now.h == before.h;
    };
    program->click(program->button("Data...").box);
    EXPECT_TRUE(poll_until([&] { return !program->button("X").path.empty(); }, 20000)) << where;
    EXPECT_FALSE(poll_until([&] { return !same(); }, 1500)) << where << ": opening the content editor";
    program->click(program->button("X").box);
    EXPECT_TRUE(poll_until([&] { return program->button("X").path.empty(); }, 20000)) << where;
    EXPECT_FALSE(poll_until([&] { return !same(); }, 1500)) << where << ": closing it";
    const Box preview = program->box(program->ask("find Preview"));
    desk->xdo("mousemove " + std::to_string(preview.x + preview.w / 2) + " " + std::to_string(preview.y + 150) +
              " click 4");
    EXPECT_FALSE(poll_until([&] { return !same(); }, 1500)) << where << ": zooming";
    const Box after = window();
    EXPECT_EQ(after.w, before.w) << where;
    EXPECT_EQ(after.h, before.h) << where;
  }
};

TEST_P(SmallWindow, MaximizedAboveATaskbarKeepsGenerateAndTheStatusInReach) {
  ASSERT_NO_FATAL_FAILURE(open({1366, 768}, 40, GetParam()));
  const Box work = desk->work_area();
  ASSERT_EQ(work.h, 728);
  // Fitted to the work area from the start.
  EXPECT_LE(window().bottom(), work.bottom());
  const int before = window().h;
  ASSERT_TRUE(app_test::request_maximize(desk->display, program->window));
  ASSERT_TRUE(poll_until([&] { return window().h != before || window().w == 1366; }, 20000));
  desk->shot(dir / "maximized.png");
  EXPECT_LE(window().bottom(), work.bottom());
  expect_main_controls("maximized");
  expect_size_kept("maximized");
  expect_main_controls("maximized, after the toggles");
}

TEST_P(SmallWindow, ResizedSmallKeepsGenerateAndTheStatusInReach) {
  ASSERT_NO_FATAL_FAILURE(open({1366, 768}, 40, GetParam()));
  desk->xdo("windowsize " + std::to_string(program->window) + " 1000 480");
  // The window manager lets this resize go below the least size the
  // window sets; the window holds it then.
  std::istringstream least(program->ask("minsize"));
  int leastW = 0, leastH = 0;
  least >> leastW >> leastH;
  ASSERT_GT(leastH, 0);
  ASSERT_TRUE(poll_until([&] {
    const Box b = window();
    return b.w == std::max(1000, leastW) && b.h >= leastH;
  }, 20000)) << window().w << "x" << window().h;
  desk->shot(dir / "small.png");
  // The window manager holds the least size the window asks for: the
  // content pane whole and some of the shared cell.
  EXPECT_LE(window().bottom(), desk->work_area().bottom());
  expect_main_controls("1000 x 480");
  expect_size_kept("1000 x 480");
  // Another size the user chose, between the least size and what the
  // content asks for, is kept as well.
  desk->xdo("windowsize " + std::to_string(program->window) + " 1100 680");
  ASSERT_TRUE(poll_until([&] { return window().w == 1100; }, 20000)) << window().w;
  expect_size_kept("1100 x 680");
  expect_main_controls("1100 x 680");
}

INSTANTIATE_TEST_SUITE_P(Modes, SmallWindow, ::testing::Values("easy", "expert"));

}  // namespace
