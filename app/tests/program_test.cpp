// bin/glyphora itself, as a user meets it: started as a process of its own,
// typed into and clicked with xdotool, its exports chosen from the menu and
// named in the save dialog, then closed as a window manager closes a window
// (WM_DELETE_WINDOW). Where to click is measured once on the same window
// opened in this test process (same code, same screen).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/host.h"
#include "app/wires.h"
#include "contentpane/contentpane.h"
#include "recordsheet/batch.h"
#include "imaging/convert.h"
#include "imaging/png_io.h"
#include "testkit/child.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "testkit/zbar.h"
#include "tk/testing.h"
#include "widgetkit/panes.h"
#include "wmclose.h"
#include "pane_slots.h"

namespace {

namespace wk = widgetkit;
namespace fs = std::filesystem;

struct Spot {
  int x = 0, y = 0;  // from the top-left corner of the program's X window
};
struct Layout {
  Spot entry, exportPng, exportTif;
  // The content pane's "Batch..." and, on the panel it opens, the data page's
  // "Load..." and "Run: Export .png (RGB Color)".
  Spot batch, batchLoad, batchRunPng;
};

// X, Y of an X window as xdotool reports it.
Spot window_position(const std::string& id) {
  std::istringstream in(testkit::run("xdotool getwindowgeometry --shell " + id));
  Spot s;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("X=", 0) == 0) s.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) s.y = std::stoi(line.substr(2));
  }
  return s;
}

// A word of the shell command: the test's own temporary paths and texts.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

using clock = std::chrono::steady_clock;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Program : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    for (const char* tool : {"xdotool", "import", "convert", "timeout"})
      ASSERT_TRUE(testkit::have(tool)) << tool << " is not installed";
    dir = testkit::temp_folder();
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
  }
  void TearDown() override {
    program.stop();
    fs::remove_all(dir);
    GuiTest::TearDown();
  }

  // The places of the content entry and the two menu commands in the window
  // of the mode, from the window opened here; that window is put away after.
  Layout measure(const std::string& mode) {
    static std::map<std::string, Layout> known;
    if (auto it = known.find(mode); it != known.end()) return it->second;
    Layout l;
    tk::root()->deiconify();
    {
      app::Host host(tk::root());
      app::start(host, {.resources = std::string(GLY_SOURCE_DIR) + "/resources", .mode = mode});
      auto pane = std::dynamic_pointer_cast<contentpane::ContentPane>(wk::lookup(wk::roles::contentPane));
      EXPECT_TRUE(pane);
      EXPECT_TRUE(wait_for([] { return tk::root()->winfo_viewable(); }));
      tk::update();
      // Tk shows the menu bar as a clone of the menu, a child of "." with "#"
      // in its name, at the top-left corner of the X window.
      std::string bar;
      for (auto& c : tk::root()->winfo_children())
        if (c.find('#') != std::string::npos && tk::callv({"winfo", "class", c}).str() == "Menu") bar = c;
      EXPECT_FALSE(bar.empty());
      if (bar.empty()) return l;
      const int ox = std::stoi(tk::callv({"winfo", "rootx", bar}).str());
      const int oy = std::stoi(tk::callv({"winfo", "rooty", bar}).str());
      auto& e = *pane->entryQrData();
      l.entry = {e.winfo_rootx() + e.winfo_width() / 2 - ox, e.winfo_rooty() + e.winfo_height() / 2 - oy};
      auto at = [&](int i) {
        return Spot{std::stoi(tk::callv({bar, "xposition", i}).str()) + 12,
                    std::stoi(tk::callv({bar, "yposition", i}).str()) + 8};
      };
      EXPECT_EQ(tk::callv({bar, "entrycget", 0, "-label"}).str(), "Export PNG (RGB color)...");
      EXPECT_EQ(tk::callv({bar, "entrycget", 1, "-label"}).str(), "Export TIFF (CMYK color)...");
      l.exportPng = at(0);
      l.exportTif = at(1);
      EXPECT_GT(l.exportTif.x, l.exportPng.x);
      auto middle = [&](const tk::Widget& w) {
        return Spot{w.winfo_rootx() + w.winfo_width() / 2 - ox, w.winfo_rooty() + w.winfo_height() / 2 - oy};
      };
      l.batch = middle(*pane->buttonBatch);
      auto batch = std::dynamic_pointer_cast<recordsheet::BatchmanagerPanel>(wk::lookup(wk::roles::recordSheetBatch));
      EXPECT_TRUE(batch);
      if (batch) {
        batch->toggle();
        EXPECT_TRUE(wait_for([&] { return batch->batchDataPage->buttons.at(6)->winfo_viewable(); }));
        tk::update();
        auto& page = *batch->batchDataPage;
        EXPECT_EQ(page.buttons.at(1)->cget("text"), "Load...");
        EXPECT_EQ(page.buttons.at(6)->cget("text"), "Run: Export .png (RGB Color)");
        l.batchLoad = middle(*page.buttons.at(1));
        l.batchRunPng = middle(*page.buttons.at(6));
        batch->toggle();
      }
      app_test::forget_panes();
    }
    // Out of the way of the program's window, and never found by its title.
    tk::root()->title("measured");
    tk::root()->withdraw();
    tk::update();
    known[mode] = l;
    return l;
  }

  // Starts bin/glyphora and finds its window.
  void launch(const std::string& mode, const std::vector<std::string>& extraEnv = {}) {
    layout = measure(mode);
    program.stop();  // one program at a time: the window is found by its title
    std::vector<std::string> env = {"HOME=" + (dir / "home").string()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    program = testkit::Child({std::string(GLY_BINARY_DIR) + "/bin/glyphora", "--mode", mode},
                             {.out = (dir / "stdout.txt").string(), .err = (dir / "stderr.txt").string(), .env = env});
    ASSERT_TRUE(program.started()) << std::strerror(program.start_error());
    window = testkit::run("timeout 90 xdotool search --sync --name '^Glyphora$' | head -1");
    while (!window.empty() && window.back() == '\n') window.pop_back();
    ASSERT_FALSE(window.empty()) << "no window";
    // The start-up generation is on the screen.
    ASSERT_TRUE(screen_shows("")) << "nothing decodes on the screen";
  }

  // Whether the screen shows codes that all decode to text (any text for "")
  // within a minute and a half (a loaded machine is slow to start the program).
  bool screen_shows(const std::string& text) {
    const fs::path shot = dir / "screen.png";
    for (const auto end = clock::now() + std::chrono::seconds(90); clock::now() < end;) {
      testkit::run("import -window root " + shot.string());
      if (fs::exists(shot)) {
        imaging::Picture g = imaging::convert(imaging::read_png(shot.string()), imaging::Mode::L);
        auto found = testkit::zbar_qr_symbols(g.data, g.width, g.height);
        bool all = !found.empty();
        for (auto& f : found) all = all && (text.empty() || f == text);
        if (all) return true;
      }
      pause_ms(500);
    }
    return false;
  }

  void xdo(const std::string& words) {
    int status = 0;
    testkit::command_output("xdotool " + words + " 2>&1", &status);
    EXPECT_EQ(status, 0) << words;
  }
  void click_at(const Spot& s) {
    const Spot w = window_position(window);
    xdo("mousemove " + std::to_string(w.x + s.x) + " " + std::to_string(w.y + s.y) + " click 1");
  }
  // The content entry gets the text in place of what it held. The X server
  // hands the program the click before the keys, so the entry has the focus
  // when they come, however slowly the program runs.
  void type_content(const std::string& text) {
    click_at(layout.entry);
    xdo("key End key --delay 5 --repeat 80 BackSpace");
    xdo("type --delay 20 " + quoted(text));
  }
  void press_return() { xdo("key Return"); }

  // A menu command, then the save dialog (found by the start of its title,
  // shown: Tk keeps a closed one withdrawn) with the file name typed.
  void export_as(const Spot& item, const std::string& dialogTitle, const fs::path& file) {
    click_at(item);
    std::string dialog = testkit::run("timeout 90 xdotool search --sync --onlyvisible --name " +
                                      quoted("^" + dialogTitle) + " | head -1");
    while (!dialog.empty() && dialog.back() == '\n') dialog.pop_back();
    ASSERT_FALSE(dialog.empty()) << "no save dialog; an error dialog? "
                                 << testkit::run("xdotool search --name '^Error$'");
    // The dialog gives its entry Tk's focus before it is shown; the X focus
    // reaches it before the keys that follow.
    xdo("windowfocus " + dialog);
    xdo("type --delay 15 " + quoted(file.string()));
    xdo("key Return");
    for (const auto end = clock::now() + std::chrono::seconds(60); !fs::exists(file) && clock::now() < end;)
      pause_ms(100);
    ASSERT_TRUE(fs::exists(file)) << file;
  }
  void export_png(const fs::path& file) { export_as(layout.exportPng, "Export code in RGB color", file); }
  void export_tif(const fs::path& file) {
    export_as(layout.exportTif, "Export code in CMYK color", file);
  }
  // What zbar reads in a CMYK TIFF, through ImageMagick's RGB picture of it.
  std::string decode_tif(const fs::path& tif) {
    const fs::path png = tif.string() + ".png";
    testkit::run("convert " + quoted(tif.string()) + " -colorspace sRGB " + quoted(png.string()));
    return testkit::zbarimg(png);
  }

  // The window manager's close request; the exit status (-1: still running
  // after `seconds`, when it is ended).
  int close_and_wait(int seconds = 60) {
    EXPECT_TRUE(app_test::send_wm_delete_window(std::stoul(window, nullptr, 0)));
    if (auto status = program.wait(std::chrono::seconds(seconds))) return *status;
    program.stop();
    return -1;
  }
  std::string said() const {
    std::ifstream in(dir / "stderr.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The first window whose title begins with the text, shown (Tk keeps a
  // closed dialog withdrawn), within a minute and a half; "" when none.
  std::string dialog_window(const std::string& titleStart) {
    std::string w = testkit::run("timeout 90 xdotool search --sync --onlyvisible --name " +
                                 quoted("^" + titleStart) + " | head -1");
    while (!w.empty() && w.back() == '\n') w.pop_back();
    return w;
  }

  fs::path dir;
  testkit::Child program;  // bin/glyphora
  std::string window;
  Layout layout;
};

// Typed, Return, exported through the menu and the save dialog, twice, and
// once as CMYK TIFF; then closed: in both modes.
TEST_F(Program, TypeGenerateExportTwiceThenTiffAndClose) {
  for (const std::string mode : {"easy", "expert"}) {
    SCOPED_TRACE(mode);
    launch(mode);
    if (HasFatalFailure()) return;
    const std::string texts[] = {"https://example.org/" + mode + "/one", "https://example.org/" + mode + "/two"};
    for (int k = 0; k < 2; ++k) {
      type_content(texts[k]);
      press_return();
      ASSERT_TRUE(screen_shows(texts[k]));
      const fs::path png = dir / (mode + std::to_string(k) + ".png");
      export_png(png);
      if (HasFatalFailure()) return;
      EXPECT_EQ(testkit::zbarimg(png), texts[k]);
    }
    const fs::path tif = dir / (mode + ".tif");
    export_tif(tif);
    if (HasFatalFailure()) return;
    EXPECT_EQ(decode_tif(tif), texts[1]);
    EXPECT_EQ(close_and_wait(), 0);
    EXPECT_EQ(said(), "");
  }
}

// Every check after a generation held on its thread far longer than the
// test waits (the program's test hook): the window takes keys and a new
// generation meanwhile, and a close during the check ends the program well
// and at once (the check is asked to stop and waited for).
TEST_F(Program, UsedAndClosedWhileACheckRuns) {
  launch("easy", {"GLYPHORA_TEST_CHECK_HOLD_MS=600000"});
  if (HasFatalFailure()) return;
  type_content("https://example.org/while-checking");
  press_return();
  ASSERT_TRUE(screen_shows("https://example.org/while-checking"));
  EXPECT_EQ(close_and_wait(), 0);
  EXPECT_EQ(said(), "");
}

// Closed by the window manager in every state: exit status 0, nothing said.
TEST_F(Program, ClosedByTheWindowManagerItEndsWell) {
  struct Case {
    std::string name, mode;
    std::function<void()> before;
  };
  const std::vector<Case> cases = {
      {"idle", "easy", [] {}},
      {"after edits", "easy", [&] { type_content("edited, not generated"); }},
      {"during a generation", "easy",
       [&] {
         type_content("https://example.org/generating");
         press_return();
       }},
      {"expert, after a generation", "expert",
       [&] {
         type_content("https://example.org/expert");
         press_return();
         EXPECT_TRUE(screen_shows("https://example.org/expert"));
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    launch(c.mode);
    if (HasFatalFailure()) return;
    c.before();
    EXPECT_EQ(close_and_wait(), 0);
    EXPECT_EQ(said(), "");
  }
}

// Closed by the window manager two seconds into a long series run: the run
// stops after the data set in progress and the program ends well, long
// before the series would be done; every file written is whole.
TEST_F(Program, ClosedDuringASeriesRunItStopsTheRunAndEndsWell) {
  const int rows = 3000;
  const fs::path sheet = fs::path(GLY_SOURCE_DIR) / "app/tests/fixtures/long_series.xls";
  ASSERT_TRUE(fs::exists(sheet));
  const fs::path out = dir / "home" / "glyr-output";  // the default output folder of a new project
  launch("easy");
  if (HasFatalFailure()) return;
  click_at(layout.batch);
  // "Load..." on the panel opened, then the file named in the open dialog.
  std::string open;
  for (int attempt = 0; attempt < 3 && open.empty(); ++attempt) {
    click_at(layout.batchLoad);
    open = dialog_window("Glyphora: Open Batch Spreadsheet");
  }
  ASSERT_FALSE(open.empty()) << "no open dialog";
  xdo("windowfocus " + open);
  xdo("type --delay 15 " + quoted(sheet.string()));
  xdo("key Return");
  // The first data set is generated and shown once the table is loaded.
  ASSERT_TRUE(screen_shows("long series, code 1"));
  click_at(layout.batchRunPng);
  auto written = [&] {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& f : fs::directory_iterator(out, ec)) files.push_back(f.path());
    return files;
  };
  for (int i = 0; i < 600 && written().empty(); ++i) pause_ms(100);
  ASSERT_FALSE(written().empty()) << "the run writes nothing";
  pause_ms(2000);  // two seconds into the run, as a user closes it

  const int closed = close_and_wait();
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(said(), "");
  if (closed != -1) {  // it ended by itself
    // Ended long before the series would have been done.
    const auto files = written();
    EXPECT_GT(files.size(), 0u);
    EXPECT_LT(files.size(), static_cast<size_t>(rows));
    // Each file is a whole code of its row (no temporary left behind), and
    // the rows were written in order: code0001 to codeN.
    std::string names;
    std::vector<std::string> expected;
    for (size_t i = 1; i <= files.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "code%04zu.png", i);
      EXPECT_TRUE(fs::exists(out / name)) << name;
      names += " " + quoted((out / name).string());
      expected.push_back("long series, code " + std::to_string(i));
    }
    // One zbarimg for all files: one line per code found, in file order.
    std::istringstream read(testkit::command_output("zbarimg -q --raw" + names + " 2>/dev/null"));
    std::vector<std::string> decoded;
    for (std::string line; std::getline(read, line);) decoded.push_back(line);
    EXPECT_EQ(decoded, expected);
  }
}

}  // namespace
