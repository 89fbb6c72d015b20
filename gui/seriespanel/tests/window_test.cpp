// The page in a real window, driven with xdotool: during a run neither keys
// nor clicks reach the rest of the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "page_support.h"
#include "testkit/command.h"

using namespace seriespanel_test;
namespace fs = std::filesystem;

namespace {

const std::string FIXTURES = std::string(GLY_TEST_DIR) + "/tests/fixtures/";

class RealWindow : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
    tk::root()->geometry("900x520+0+0");
    tk::root()->title("Glyphora");
  }
  // Runs xdotool with the words (numbers and fixed texts only) and waits for it.
  static void xdotool(const std::string& words) { testkit::command_output("xdotool " + words + " 2>&1"); }
};

}  // namespace

TEST_F(RealWindow, TypingAndClickingDuringARunChangeNothing) {
  auto& page = make_page();
  page.load_data_file(FIXTURES + "five.xls");
  ASSERT_TRUE(page.table);
  page.set_output_folder(file("out"));
  auto entry = tk::make<widgetkit::Entry>(tk::root());
  entry->grid({{"row", 1}, {"column", 0}, {"sticky", "w"}});
  entry->set("keep");
  ASSERT_TRUE(wait_for([&] { return entry->winfo_viewable(); }));
  entry->focus_force();
  tk::update();
  const int x = entry->winfo_rootx() + entry->winfo_width() / 2;
  const int y = entry->winfo_rooty() + entry->winfo_height() / 2;

  // Once the run holds the window: a click into the entry and typing. xdotool
  // has ended before the run goes on, so every event waits in the queue for
  // the run's event processing between data sets.
  window->on_block = [&] {
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    xdotool("type --delay 20 'abc'");
    xdotool("key Return");
  };
  page.run_png();
  tk::update();
  EXPECT_EQ(entry->get(), "keep");
  EXPECT_EQ(page.labelProgress->get(), "5 / 5 ok");
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(testkit::zbarimg(dir / "out" / ("row" + std::to_string(k) + ".png")),
              "five rows: number " + std::to_string(k));
  if (const char* shot = std::getenv("SERIESPANEL_SHOT")) testkit::command_output(std::string("import -window root '") + shot + "'");

  // The same input after the run does reach the entry.
  window->on_block = nullptr;
  xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  xdotool("type --delay 20 'z'");
  ASSERT_TRUE(wait_for([&] { return entry->get().find('z') != std::string::npos; })) << entry->get();
}

TEST_F(RealWindow, TheStopButtonClickedDuringARun) {
  auto& page = make_page();
  page.load_data_file(FIXTURES + "five.xls");
  page.set_output_folder(file("out"));
  auto stop = button(page, "Stop");
  ASSERT_TRUE(wait_for([&] { return stop->winfo_viewable(); }));
  const int x = stop->winfo_rootx() + stop->winfo_width() / 2;
  const int y = stop->winfo_rooty() + stop->winfo_height() / 2;
  // Clicked while the second data set is handled: the grab lets it through.
  window->on_handed = [&] { xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); };
  page.run_png();
  EXPECT_EQ(page.labelProgress->get(), "2 / 5 stopped");
  EXPECT_FALSE(fs::exists(dir / "out/row3.png"));
}
