// Real keys from xdotool while the overlay search runs: they must not reach
// the entries, whose text the search's size would otherwise lose.
#include <chrono>

#include "fixture.h"
#include "testkit/child.h"
#include "testkit/command.h"
#include "testkit/logo.h"

namespace {

// Runs xdotool with the words and waits for it (at most a minute): the keys
// are in the X server's queue when it returns. Its exit status.
int xdotool(std::vector<std::string> words) {
  words.insert(words.begin(), "xdotool");
  return testkit::run_program(words, std::chrono::seconds(60));
}

}  // namespace

TEST_F(StyleTest, KeysTypedWhileMaximizingReachNoEntry) {
  ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
  tk::root()->title("Glyphora");
  tk::root()->geometry("640x720+0+0");
  stylepane::StylePane& p = make_pane();
  content->entry->grid({{"row", 10}, {"column", 10}, {"sticky", "w"}});
  content->entry->set("data");
  p.thumbOl->set_im(testkit::logo(160));
  auto& qri = appconf::qri();

  // The fitted size without keys.
  qri.set_attr("overlaySizeX", 40);
  p.update_gui();
  p.maximize();
  const long long reference = qri.attr("overlaySizeX").as_int();
  ASSERT_GT(reference, 40);

  qri.set_attr("overlaySizeX", 40);
  p.update_gui();
  tk::update();
  p.spinSizeX->spinbox->focus_force();
  tk::update();
  int typed = 0;
  view->onQuick = [&] {
    // At the first trial the user types into the size box and, after a
    // click, into the data entry.
    if (typed++) return;
    xdotool({"type", "--delay", "5", "98"});
    content->entry->focus_force();
    xdotool({"type", "--delay", "5", "[exit 3] {"});
  };
  p.maximize();
  view->onQuick = nullptr;
  ASSERT_GT(typed, 0);
  for (int i = 0; i < 20; ++i) tk::update();  // nothing is left over
  EXPECT_EQ(qri.attr("overlaySizeX").as_int(), reference);
  EXPECT_EQ(p.spinSizeX->spinbox->get(), std::to_string(reference));
  EXPECT_EQ(content->entry->get(), "data");
  EXPECT_EQ(p.spinSizeX->get(), reference);

  // The same keys outside a search do arrive (the check is not vacuous).
  content->entry->focus_force();
  tk::update();
  xdotool({"type", "--delay", "5", "!"});
  EXPECT_TRUE(wait_for([&] { return content->entry->get() == "data!"; }));

  if (const char* shot = std::getenv("GLY_SCREENSHOT")) testkit::run("import -window root '" + std::string(shot) + "'");
}

// A click on the overlay thumbnail, as a user opens a logo: one that is
// nothing but its ground says why the thumbnail stays empty.
TEST_F(StyleTest, ClickingInALogoOfNothingButItsBackgroundSaysWhy) {
  ASSERT_TRUE(testkit::have("xdotool")) << "xdotool is not installed";
  tk::root()->geometry("640x720+0+0");
  stylepane::StylePane& p = make_pane();
  next_file = (pictures() / "plain.png").string();
  ASSERT_TRUE(wait_for([&] { return p.thumbOl->can->winfo_viewable(); }));
  const tk::Widget& c = *p.thumbOl->can;
  ASSERT_EQ(xdotool({"mousemove", std::to_string(c.winfo_rootx() + c.winfo_width() / 2),
                     std::to_string(c.winfo_rooty() + c.winfo_height() / 2), "click", "1"}),
            0);
  ASSERT_TRUE(wait_for([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs, std::vector<std::string>{"The picture holds nothing but its background colour."});
  EXPECT_TRUE(appconf::qri().attr("pilImRgbaOl").is_none());
  EXPECT_EQ(p.thumbOl->labelInfoSize->label->get(), "Size: - [pixels]");
}
