// bin/glyphora on a desktop of its own (Xvfb with openbox), typed into with
// xdotool as a user types: a text that ends in "|" typed on the content
// editor's Text page, the editor closed, more typed at the end of the main
// entry and Return. The code on the screen, read by zbarimg, holds it all as
// typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "desktop.h"

namespace {

namespace fs = std::filesystem;
using app_test::Box;
using app_test::Glyphora;
using app_test::poll_until;

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The first mapped widget of class cls beside the widget path (a child of
// its parent); "" when none.
std::string sibling_of_class(const Glyphora& program, const std::string& path, const std::string& cls) {
  for (const auto& c : words(program.ask("children " + program.ask("parent " + path))))
    if (program.ask("class " + c) == cls && program.ask("ismapped " + c) == "1") return c;
  return "";
}

class EscapeDesktop : public app_test::DesktopFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare({"Xvfb", "openbox", "xdotool", "wish", "import", "zbarimg"},
                                    testkit::temp_folder() / "escape-desktop"));
  }
};

TEST_F(EscapeDesktop, TextTypedAfterTheEditorsFinalBarInTheMainEntryReadsAsTyped) {
  ASSERT_NO_FATAL_FAILURE(start(1600, 1000, 0, "easy"));

  // The main entry lies in the frame of the row of "Data..." and "Batch...".
  const auto data = program->button("Data...");
  ASSERT_TRUE(data.inside()) << data.path;
  const std::string entry = sibling_of_class(*program, program->ask("parent " + data.path), "TEntry");
  ASSERT_FALSE(entry.empty());
  const Box e = program->box(entry);
  auto click_at_the_end_of_the_entry = [&] {
    desk->xdo("mousemove " + std::to_string(e.right() - 6) + " " + std::to_string(e.y + e.h / 2) + " click 1");
  };
  // Emptied, so that the editor opens on its Text page.
  click_at_the_end_of_the_entry();
  desk->xdo("key End key --delay 5 --repeat 80 BackSpace");

  program->click(data.box);
  ASSERT_TRUE(poll_until([&] { return program->button("X").inside(); }, 20000)) << "the editor did not open";
  // The Text page's text box, beside its caption.
  const std::string caption = program->ask("find Text");
  ASSERT_FALSE(caption.empty());
  const std::string box = sibling_of_class(*program, caption, "Text");
  ASSERT_FALSE(box.empty());
  program->click(program->box(box));
  desk->xdo("type --delay 20 'Tom|'");
  program->click(program->button("X").box);
  ASSERT_TRUE(poll_until([&] { return program->button("X").path.empty(); }, 20000)) << "the editor did not close";

  click_at_the_end_of_the_entry();
  desk->xdo("type --delay 20 'Jerry'");
  desk->xdo("key Return");
  // Every code on the screen (the preview and the edit view) reads the text.
  const fs::path shot = dir / "screen.png";
  std::string last;
  const bool read = poll_until([&] {
    desk->shot(shot);
    last = testkit::command_output("zbarimg -q --raw -Sqrcode.binary '" + shot.string() + "' 2>/dev/null");
    std::istringstream in(last);
    int found = 0;
    for (std::string line; std::getline(in, line); ++found)
      if (line != "Tom|Jerry") return false;
    return found > 0;
  }, 90000);
  EXPECT_TRUE(read) << "zbarimg read: " << last;
}

}  // namespace
