// bin/glyphora under openbox, driven as a user drives it: the error dialog
// keeps the keyboard when the user clicks the main window behind it, a close
// of the main window asked for while it is open is shown in it and carried
// out after the answer; the overlay thumbnail's size line stays clear of its
// "Smooth scaling" check button, black or red.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "desktop.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "wmclose.h"

namespace {

namespace fs = std::filesystem;
using app_test::Box;
using app_test::poll_until;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Questions to the running program through Tk's send, after the common
// procs of desktop.h: winfo, cget, grab and focus answers only, never a
// change of its state. One "key value" a line.
const char* kQuestions = R"TCL(
proc descendants {w} {
  set out {}
  foreach c [ask winfo children $w] { lappend out $c; set out [concat $out [descendants $c]] }
  return $out
}
proc line {key value} { puts "$key [string map {\n |} $value]" }
set what [lindex $argv 0]
set arg [lindex $argv 1]
if {$what eq "dialog"} {
  set g [ask grab current]
  line path $g
  line focus [ask focus]
  if {$g ne ""} {
    line title [ask wm title $g]
    line top [lindex [ask wm stackorder .] end]
    foreach c [ask winfo children $g] {
      if {[ask winfo class $c] eq "Message"} { line text [ask $c cget -text] }
    }
  }
} elseif {$what eq "widget"} {
  # The first mapped widget with this text.
  foreach w [walk . $arg] {
    if {![ask winfo ismapped $w]} continue
    line path $w
    line box [boxof $w]
    line visible [visible $w]
    break
  }
} elseif {$what eq "thumb"} {
  # The thumbnail whose caption is arg: its canvas, size line and the
  # check button placed in it.
  set cap [lindex [walk . $arg] 0]
  set t [ask winfo parent $cap]
  foreach c [descendants $t] {
    set cls [ask winfo class $c]
    if {$cls eq "Canvas"} { line canvas [boxof $c]; line canvasvisible [visible $c] }
    if {$cls eq "TLabel" && [string match "Size:*" [ask $c cget -text]]} {
      line sizetext [ask $c cget -text]
      line sizefg [ask $c cget -foreground]
      line sizebox [boxof $c]
      line sizereq [ask winfo reqwidth $c]
      line sizevisible [visible $c]
    }
    if {$cls eq "TCheckbutton"} { line checktext [ask $c cget -text]; line checkbox [boxof $c] }
  }
} elseif {$what eq "spin"} {
  # The spin box beside the label with text arg.
  set l [lindex [walk . $arg] 0]
  foreach c [ask winfo children [ask winfo parent $l]] {
    if {[ask winfo class $c] in {TSpinbox Spinbox}} { line box [boxof $c] }
  }
}
exit
)TCL";

class DialogDesktop : public app_test::DesktopFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        prepare({"Xvfb", "openbox", "xdotool", "wish", "import", "convert"}, testkit::temp_folder() / "dialogdesk"));
    std::ofstream(dir / "questions.tcl") << app_test::kQueryProcs << kQuestions;
  }
  void open(int w, int h, const std::string& mode) { start(w, h, 0, mode); }

  using Answer = std::map<std::string, std::string>;
  Answer ask(const std::string& what, const std::string& arg = "") {
    const std::string out =
        desk->run("wish " + quoted((dir / "questions.tcl").string()) + " " + what + " " + quoted(arg) + " 2>/dev/null");
    Answer a;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
      const auto sp = l.find(' ');
      if (sp == std::string::npos) a[l] = "";
      else a.emplace(l.substr(0, sp), l.substr(sp + 1));
    }
    return a;
  }
  static Box box_of(const std::string& words) {
    std::istringstream in(words);
    Box b;
    in >> b.x >> b.y >> b.w >> b.h;
    return b;
  }
  static bool inside(const Box& b, const Box& area) {
    return b.w > 0 && b.h > 0 && b.x >= area.x && b.y >= area.y && b.right() <= area.right() &&
           b.bottom() <= area.bottom();
  }
  void click(const Box& b) {
    desk->xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
  }
  // A picture file chosen for the thumbnail with this caption, in its
  // open-file dialog, as a user chooses it.
  void load_picture(const std::string& caption, const fs::path& file) {
    const Answer t = ask("thumb", caption);
    ASSERT_TRUE(inside(box_of(t.at("canvas")), box_of(t.at("canvasvisible")))) << "the thumbnail is out of view";
    std::string id;
    for (int attempt = 0; attempt < 3 && id.empty(); ++attempt) {
      click(box_of(t.at("canvas")));
      poll_until([&] {
        id = desk->run("xdotool search --onlyvisible --name " + quoted("^Open file: " + caption) + " | head -1");
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return !id.empty();
      }, 20000);
    }
    ASSERT_FALSE(id.empty()) << "no open-file dialog";
    desk->xdo("windowfocus " + id);
    desk->xdo("type --delay 10 " + quoted(file.string()));
    desk->xdo("key Return");
  }
  // The error dialog is open, with the keys (the focus inside it).
  bool dialog_with_keys() {
    return poll_until([&] {
      const Answer d = ask("dialog");
      return !d.at("path").empty() && d.count("title") && d.at("title") == "Error" &&
             d.at("focus").rfind(d.at("path") + ".", 0) == 0;
    }, 20000);
  }
  bool dialog_gone() {
    return poll_until([&] { return ask("dialog").at("path").empty(); }, 20000);
  }
  // A picture of one colour: the overlay refuses it with an error dialog.
  fs::path plain_picture() {
    const fs::path f = dir / "plain.png";
    if (!fs::exists(f)) testkit::run("convert -size 120x120 xc:orange " + quoted(f.string()));
    return f;
  }
};

// The user clicks the main window while the error dialog is open; the
// window manager gives the keyboard to the main window, the dialog takes it
// back and stays on top: Return (its "OK") or Escape (its close) answer it.
TEST_F(DialogDesktop, AfterAClickOnTheMainWindowReturnAndEscapeStillAnswerTheDialog) {
  ASSERT_NO_FATAL_FAILURE(open(1366, 768, "easy"));
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    ASSERT_NO_FATAL_FAILURE(load_picture("Image", plain_picture()));
    ASSERT_TRUE(dialog_with_keys()) << "no error dialog with the keys";
    const std::string dialog = ask("dialog").at("path");
    // A click on the main window, away from the dialog.
    const Answer label = ask("widget", "QR-Parameters");
    ASSERT_TRUE(label.count("box"));
    click(box_of(label.at("box")));
    // The main window had the keys for a moment; they are back in the dialog.
    ASSERT_TRUE(dialog_with_keys()) << "the keys stayed with the main window";
    const Answer d = ask("dialog");
    EXPECT_EQ(d.at("path"), dialog);
    EXPECT_EQ(d.at("top"), dialog) << "the dialog is not on top";
    desk->shot(dir / (std::string("clicked-") + key + ".png"));
    desk->xdo(std::string("key ") + key);
    EXPECT_TRUE(dialog_gone()) << key << " did not answer the dialog";
    EXPECT_TRUE(program->running());
  }
}

// The window manager's close of the main window while the dialog is open:
// the dialog says that the program closes once it is answered, the program
// goes on until then, and after Return it ends with exit status 0.
TEST_F(DialogDesktop, ACloseDuringTheDialogIsShownAndFollowsTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(open(1366, 768, "easy"));
  ASSERT_NO_FATAL_FAILURE(load_picture("Image", plain_picture()));
  ASSERT_TRUE(dialog_with_keys());
  ASSERT_TRUE(app_test::send_wm_delete_window(program->window));
  const std::string note = "Glyphora closes once this message is answered.";
  ASSERT_TRUE(poll_until([&] {
    const Answer d = ask("dialog");
    return d.count("text") && d.at("text").find(note) != std::string::npos;
  }, 20000)) << "the dialog does not show the close: " << ask("dialog")["text"];
  desk->shot(dir / "close-asked.png");
  // Still there a while later: the close waits for the answer.
  EXPECT_FALSE(poll_until([&] { return !program->running(); }, 1500));
  EXPECT_TRUE(dialog_with_keys());
  desk->xdo("key Return");
  ASSERT_TRUE(program->process().wait(30000)) << "the program did not end after the answer";
  EXPECT_TRUE(WIFEXITED(program->process().status()));
  EXPECT_EQ(WEXITSTATUS(program->process().status()), 0);
}

class SizeLine : public DialogDesktop, public ::testing::WithParamInterface<std::string> {};

// A 361 x 361 overlay: the size line shows whole, left of "Smooth scaling",
// and still does when the size warning turns it red.
TEST_P(SizeLine, TheOverlaySizeLineIsNotCoveredBySmoothScaling) {
  ASSERT_NO_FATAL_FAILURE(open(1600, 1000, GetParam()));
  const fs::path logo = dir / "logo361.png";
  // A disc from edge to edge: the overlay keeps all 361 x 361 pixels.
  testkit::run("convert -size 361x361 xc:white -fill black -draw 'circle 180,180 180,0' " + quoted(logo.string()));
  ASSERT_TRUE(fs::exists(logo));
  ASSERT_NO_FATAL_FAILURE(load_picture("Image", logo));
  ASSERT_TRUE(poll_until([&] { return ask("thumb", "Image")["sizetext"] == "Size: 361 x 361 [pixels]"; }, 30000))
      << ask("thumb", "Image")["sizetext"];
  auto expect_clear = [&](const std::string& where) {
    const Answer t = ask("thumb", "Image");
    ASSERT_EQ(t.at("checktext"), "Smooth scaling");
    const Box size = box_of(t.at("sizebox")), check = box_of(t.at("checkbox"));
    const int req = std::stoi(t.at("sizereq"));
    EXPECT_GE(size.w, req) << where << ": the text is cut";
    EXPECT_LE(size.x + req, check.x) << where << ": the check button covers the text";
    EXPECT_LT(std::abs(size.y - check.y), size.h) << where << ": one line";
    EXPECT_TRUE(inside(size, box_of(t.at("sizevisible")))) << where << ": out of view";
  };
  expect_clear("black");
  desk->shot(dir / "size-line.png");

  // "Size X" above the picture's width: the size warning.
  const Answer spin = ask("spin", "Size X: ");
  ASSERT_TRUE(spin.count("box"));
  const Box s = box_of(spin.at("box"));
  desk->xdo("mousemove " + std::to_string(s.x + s.w / 3) + " " + std::to_string(s.y + s.h / 2) + " click --repeat 3 1");
  desk->xdo("key --delay 20 End BackSpace BackSpace BackSpace BackSpace BackSpace");
  desk->xdo("type --delay 20 500");
  desk->xdo("key Return");
  ASSERT_TRUE(poll_until([&] { return ask("thumb", "Image")["sizefg"] == "red"; }, 30000)) << "no size warning";
  expect_clear("red");
  desk->shot(dir / "size-line-red.png");
}

INSTANTIATE_TEST_SUITE_P(Modes, SizeLine, ::testing::Values("easy", "expert"));

}  // namespace
