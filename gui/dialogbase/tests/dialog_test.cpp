// The modal message dialog, driven from timers while go() waits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>

#include "dialogbase/dialogbase.h"
#include "tk/testing.h"

namespace {

using dialogbase::SimpleDialog;
using dialogbase::SimpleDialogArgs;

class Dialog : public tk::testing::GuiTest {
 protected:
  using Steps = std::vector<std::function<void()>>;

  // Runs the steps one after another from the event loop, 15 ms apart, and
  // destroys the dialog after thirty seconds (room for a loaded machine)
  // should it still wait.
  void drive(SimpleDialog& d, Steps steps) {
    auto s = std::make_shared<Steps>(std::move(steps));
    schedule(s, 0);
    auto root = d.root;
    tk::after(30000, [this, root] {
      if (root->alive()) {
        timed_out = true;
        root->destroy();
      }
    });
  }
  void schedule(std::shared_ptr<Steps> s, size_t i) {
    if (i >= s->size()) return;
    tk::after(i == 0 ? 30 : 15, [this, s, i] {
      (*s)[i]();
      schedule(s, i + 1);
    });
  }
  // The two steps of a key press: focus (it arrives through an event), then the key.
  static Steps press(SimpleDialog& d, const std::string& sequence) {
    return {[&d] { d.root->focus_force(); }, [&d, sequence] { d.root->event_generate(sequence); }};
  }
  static void close_request(SimpleDialog& d) { tk::callv({d.root->protocol("WM_DELETE_WINDOW")}); }
  static Steps join(std::vector<Steps> parts) {
    Steps out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  SimpleDialogArgs error_report() {
    return {.text = "ValueError: x", .buttons = {"OK"}, .default_ = 0, .cancel = 0, .title = "Error", .aspect = 800};
  }
  bool timed_out = false;
};

TEST_F(Dialog, ErrorReportEndsByButtonReturnOrClose) {
  for (int way = 0; way < 4; ++way) {
    SimpleDialog d(*tk::root(), error_report());
    EXPECT_EQ(d.root->title(), "Error");
    EXPECT_EQ(d.root->iconname(), "Error");
    EXPECT_EQ(d.message->cget("text"), "ValueError: x");
    EXPECT_EQ(d.message->cget("aspect"), "800");
    ASSERT_EQ(d.buttons.size(), 1u);
    EXPECT_EQ(d.buttons[0]->cget("text"), "OK");
    EXPECT_EQ(d.w, nullptr);
    Steps steps;
    if (way == 0) steps = {[&d] { d.buttons[0]->invoke(); }};
    if (way == 1) steps = press(d, "<Return>");
    if (way == 2) steps = {[&d] { close_request(d); }};
    if (way == 3) steps = press(d, "<Escape>");  // answers as the close control does
    drive(d, steps);
    EXPECT_EQ(d.go(), 0) << way;
    EXPECT_FALSE(d.root->alive());
    EXPECT_FALSE(timed_out);
  }
}

TEST_F(Dialog, GoOnADialogAlreadyOnTheScreenStillWaitsForTheChoice) {
  SimpleDialog d(*tk::root(), error_report());
  // Events processed between construction and go: the dialog is mapped and
  // its visibility event is gone already.
  ASSERT_TRUE(wait_for([&] { return d.root->winfo_viewable(); }));
  tk::update();
  std::string grab;
  drive(d, {[&] { grab = d.root->grab_status(); }, [&d] { d.buttons[0]->invoke(); }});
  EXPECT_EQ(d.go(), 0);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(grab, "local");
}

TEST_F(Dialog, GoIsModal) {
  SimpleDialog d(*tk::root(), error_report());
  std::string grab;
  drive(d, {[&] { grab = d.root->grab_status(); }, [&d] { d.buttons[0]->invoke(); }});
  d.go();
  EXPECT_EQ(grab, "local");
  EXPECT_EQ(tk::grab_current(), "");
}

// While go() waits, the keyboard belongs to the default button (else to the
// dialog), and the wait counts as a nested event loop, so that the
// application's jobs can hold back; afterwards the keys go where they went.
TEST_F(Dialog, GoHoldsTheKeyboardAndCountsAsANestedLoop) {
  tk::root()->deiconify();
  auto entry = tk::make<tk::Entry>();
  entry->pack();
  ASSERT_TRUE(wait_for([&] { return entry->winfo_viewable(); }));
  entry->focus_force();
  ASSERT_TRUE(wait_for([&] { return tk::focus_get() == entry->path(); }));
  const int depth = tk::loop_depth();
  for (std::optional<int> def : {std::optional<int>(1), std::optional<int>()}) {
    SimpleDialog d(*tk::root(), {.text = "Choose", .buttons = {"A", "B"}, .default_ = def});
    std::string focus;
    int inside = 0;
    drive(d, {[&] {
                focus = tk::focus_get();
                inside = tk::loop_depth();
              },
              [&d] { d.buttons[0]->invoke(); }});
    EXPECT_EQ(d.go(), 0);
    EXPECT_EQ(focus, def ? d.buttons[1]->path() : d.root->path());
    EXPECT_EQ(inside, depth + 1);
    EXPECT_EQ(tk::loop_depth(), depth);
    EXPECT_TRUE(wait_for([&] { return tk::focus_get() == entry->path(); }));
    EXPECT_FALSE(timed_out);
  }
  entry->destroy();
}

TEST_F(Dialog, WithoutDefaultAndCancelOnlyAButtonEndsIt) {
  SimpleDialog d(*tk::root(), {.text = "Choose", .buttons = {"A", "B"}});
  bool open_after_keys = false;
  drive(d, join({press(d, "<Return>"), press(d, "<Escape>"),
                 {[&d] { close_request(d); }, [&] { open_after_keys = d.root->alive(); },
                  [&d] { d.buttons[1]->invoke(); }}}));
  EXPECT_EQ(d.go(), 1);
  EXPECT_TRUE(open_after_keys);
  EXPECT_FALSE(timed_out);
}

TEST_F(Dialog, CopyButtonCopiesTheTextBlockAndStaysOpen) {
  const std::string block = "Traceback [exit] {\nline two $x";
  SimpleDialog d(*tk::root(), {.text = "message", .textBlock = block, .buttons = {"Copy", "Close"},
                               .copyButton = 0});
  std::optional<int> num_after_copy;
  bool open_after_copy = false;
  std::string clip;
  drive(d, {[&d] { d.buttons[0]->invoke(); },
            [&] {
              open_after_copy = d.root->alive();
              num_after_copy = d.num;
              clip = tk::clipboard_get("STRING");
            },
            [&d] { d.buttons[1]->invoke(); }});
  EXPECT_EQ(d.go(), 1);
  EXPECT_TRUE(open_after_copy);
  EXPECT_EQ(num_after_copy, 0);
  EXPECT_EQ(clip, block);  // the text block, not the message, unchanged
  EXPECT_FALSE(timed_out);
}

TEST_F(Dialog, CopyButtonWithoutTextBlockEndsTheDialog) {
  SimpleDialog d(*tk::root(), {.buttons = {"Copy", "Close"}, .copyButton = 0});
  drive(d, {[&d] { d.buttons[0]->invoke(); }});
  EXPECT_EQ(d.go(), 0);
  EXPECT_FALSE(timed_out);
}

TEST_F(Dialog, ReturnAndCloseOnTheCopyButtonCopy) {
  tk::clipboard_clear();
  SimpleDialog d(*tk::root(), {.textBlock = "block", .buttons = {"Copy", "OK"}, .default_ = 0, .cancel = 0,
                               .copyButton = 0});
  bool open = false;
  std::string clip;
  drive(d, join({press(d, "<Return>"),
                 {[&] {
                    clip = tk::clipboard_get();
                    tk::clipboard_clear();
                  },
                  [&d] { close_request(d); },
                  [&] {
                    open = d.root->alive();
                    clip += "+" + tk::clipboard_get();
                  },
                  [&d] { d.done(1); }}}));
  EXPECT_EQ(d.go(), 1);
  EXPECT_TRUE(open);
  EXPECT_EQ(clip, "block+block");
}

TEST_F(Dialog, DefaultWithoutMatchingButton) {
  SimpleDialog d(*tk::root(), {.buttons = {"A", "B"}, .default_ = 5});
  drive(d, press(d, "<Return>"));
  EXPECT_EQ(d.go(), 5);
}

TEST_F(Dialog, LoopEndingWithoutDoneReturnsDefault) {
  SimpleDialog d(*tk::root(), {.buttons = {"A"}, .default_ = 0});
  drive(d, {[&d] { d.root->destroy(); }});
  EXPECT_EQ(d.go(), 0);
  SimpleDialog e(*tk::root(), {.buttons = {"A"}});
  drive(e, {[&e] { e.root->destroy(); }});
  EXPECT_EQ(e.go(), std::nullopt);
}

TEST_F(Dialog, TextBlockIsFixedSizeReadOnlyAndSmall) {
  tk::root()->configure({{"bg", "#d9d9d9"}});
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "line " + std::to_string(i) + " " + std::string(150, 'x') + "\n";
  SimpleDialog d(*tk::root(), {.text = "Report", .textBlock = long_text, .buttons = {"OK"}});
  ASSERT_NE(d.w, nullptr);
  EXPECT_EQ(d.w->cget("height"), "30");
  EXPECT_EQ(d.w->cget("width"), "120");
  EXPECT_EQ(d.w->cget("state"), "disabled");
  EXPECT_EQ(d.w->cget("relief"), "flat");
  EXPECT_EQ(d.w->cget("bg"), "#d9d9d9");
  EXPECT_EQ(d.font->actual("size"), "7");
  EXPECT_EQ(d.w->get("1.0", "end"), long_text);
  // The text block stands above the button row.
  EXPECT_EQ(tk::call("pack", "slaves", d.frame->path()),
            d.w->path() + " " + d.buttons[0]->path());
}

TEST_F(Dialog, TextBlockNeedsAMasterWithBackground) {
  auto themed = tk::make<tk::Frame>();
  auto before = tk::root()->winfo_children().size();
  EXPECT_THROW(SimpleDialog(*themed, {.textBlock = "x", .buttons = {"OK"}}), tk::TclError);
  tk::update();
  EXPECT_EQ(tk::root()->winfo_children().size(), before);  // no half-built window is left
}

TEST_F(Dialog, TitleAndClass) {
  SimpleDialog plain(*tk::root(), {.buttons = {"OK"}});
  EXPECT_EQ(plain.root->winfo_class(), "Toplevel");
  EXPECT_EQ(plain.root->iconname(), "");
  EXPECT_NE(plain.root->title(), "");  // Tk's own default title
  SimpleDialog named(*tk::root(), {.buttons = {"OK"}, .title = "T", .class_ = "Report"});
  EXPECT_EQ(named.root->winfo_class(), "Report");
  EXPECT_EQ(named.root->title(), "T");
}

// --- the keyboard while the grab is held ---------------------------------------------------------

// Steps that each wait (from the event loop) until their condition holds,
// then act; the dialog is destroyed after thirty seconds should it still wait.
class DialogKeys : public Dialog {
 protected:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void run_steps(SimpleDialog& d, std::vector<Step> steps) {
    auto s = std::make_shared<std::vector<Step>>(std::move(steps));
    auto i = std::make_shared<size_t>(0);
    auto root = d.root;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [s, i, root, poll] {
      if (!root->alive() || *i >= s->size()) return;
      if ((*s)[*i].ready()) (*s)[(*i)++].act();
      tk::after(10, [poll] { (*poll)(); });
    };
    tk::after(10, [poll] { (*poll)(); });
    tk::after(30000, [this, root, poll] {
      *poll = nullptr;  // ends the cycle that holds it
      if (root->alive()) {
        timed_out = true;
        root->destroy();
      }
    });
  }
  static bool inside(SimpleDialog& d) {
    const std::string f = tk::focus_get();
    return f == d.root->path() || f.rfind(d.root->path() + ".", 0) == 0;
  }
  // A key as Tk hands it on: to the window that has the focus now.
  static void key(const std::string& sequence) {
    const std::string f = tk::focus_get();
    if (!f.empty()) tk::callv({"event", "generate", f, sequence});
  }
  // The master window with an entry that had the keys before the dialog.
  std::shared_ptr<tk::Entry> master_entry() {
    tk::root()->deiconify();
    auto entry = tk::make<tk::Entry>();
    entry->pack();
    EXPECT_TRUE(wait_for([&] { return entry->winfo_viewable(); }));
    entry->focus_force();
    EXPECT_TRUE(wait_for([&] { return tk::focus_get() == entry->path(); }));
    return entry;
  }
};

// A window manager gives the keys to the window the user clicks, also to the
// main window that the dialog's grab holds: the dialog takes them back, so
// that Return and Escape answer it.
TEST_F(DialogKeys, KeysComeBackWhenTheWindowBehindTakesThem) {
  auto entry = master_entry();
  for (const auto& [seq, answer] : {std::pair<std::string, int>{"<Return>", 0}, {"<Escape>", 1}}) {
    const std::string sequence = seq;  // a lambda may not capture a structured binding (clang)
    SimpleDialog d(*tk::root(), {.text = "Answer", .buttons = {"Yes", "No"}, .default_ = 0, .cancel = 1});
    bool taken = false;
    std::string back;
    run_steps(d, {{[&] { return inside(d); },
                   [&] {
                     entry->focus_force();  // as the X focus moves to the main window
                     taken = tk::focus_get() == entry->path();
                   }},
                  {[&] { return inside(d); },
                   [&] {
                     back = tk::focus_get();
                     key(sequence);
                   }}});
    EXPECT_EQ(d.go(), answer) << sequence;
    EXPECT_FALSE(timed_out) << sequence << ": the keys stayed with the main window";
    EXPECT_TRUE(taken);
    EXPECT_EQ(back, d.buttons[0]->path());  // the default button
    // Answered, the keys go back to the entry.
    EXPECT_TRUE(wait_for([&] { return tk::focus_get() == entry->path(); }));
  }
}

// Keys that the user gave to another application (here: the screen's root
// window) stay there; a click on the main window, which the grab reports to
// the dialog, brings them back to the dialog.
TEST_F(DialogKeys, KeysGivenElsewhereStayThereUntilTheApplicationIsClicked) {
  for (const char* tool : {"xdotool", "xwininfo"}) ASSERT_TRUE(testkit::have(tool)) << tool;
  std::string rootId;
  {
    std::istringstream in(testkit::run("xwininfo -root"));
    for (std::string word, last; in >> word; last = word)
      if (last == "id:") {
        rootId = word;
        break;
      }
  }
  ASSERT_FALSE(rootId.empty());
  auto entry = master_entry();
  SimpleDialog d(*tk::root(), {.text = "Answer", .buttons = {"Yes", "No"}, .default_ = 0, .cancel = 1});
  bool stayed = false;
  auto away = std::chrono::steady_clock::now();
  run_steps(d, {{[&] { return inside(d); },
                 [&] {
                   testkit::shell("xdotool windowfocus " + rootId);
                   away = std::chrono::steady_clock::now();
                 }},
                // Long enough for a dialog that would take them back to have done it.
                {[&] { return std::chrono::steady_clock::now() - away > std::chrono::milliseconds(400); },
                 [&] {
                   stayed = tk::focus_get().empty();
                   const int x = entry->winfo_rootx() + entry->winfo_width() / 2;
                   const int y = entry->winfo_rooty() + entry->winfo_height() / 2;
                   testkit::shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
                 }},
                {[&] { return inside(d); }, [&] { key("<Return>"); }}});
  EXPECT_EQ(d.go(), 0);
  EXPECT_FALSE(timed_out) << "the click did not bring the keys back";
  EXPECT_TRUE(stayed) << "the dialog took the keys from another application";
}

// A note given while the dialog waits stands under its message, once.
TEST_F(DialogKeys, ANoteGoesUnderTheMessageOnce) {
  EXPECT_EQ(SimpleDialog::waiting(), nullptr);
  SimpleDialog d(*tk::root(), error_report());
  SimpleDialog* waiting = nullptr;
  std::string text;
  run_steps(d, {{[&] { return SimpleDialog::waiting() != nullptr; },
                 [&] {
                   waiting = SimpleDialog::waiting();
                   waiting->add_note("Closing after this.");
                   waiting->add_note("Closing after this.");
                   text = d.message->cget("text");
                   d.buttons[0]->invoke();
                 }}});
  EXPECT_EQ(d.go(), 0);
  EXPECT_EQ(waiting, &d);
  EXPECT_EQ(text, "ValueError: x\n\nClosing after this.");
  EXPECT_EQ(SimpleDialog::waiting(), nullptr);
}

// --- placement -------------------------------------------------------------------------------

struct Pos {
  int x, y;
};
Pos position(SimpleDialog& d) {
  std::string g = d.root->geometry();  // WxH+X+Y, or +-X for negative places
  auto plus = g.find('+');
  std::string rest = g.substr(plus + 1);
  auto second = rest.find('+', 1);
  return {std::stoi(rest.substr(0, second)), std::stoi(rest.substr(second + 1))};
}

TEST_F(Dialog, PlacedOverTheMasterAndKeptOnScreen) {
  const int sw = tk::root()->winfo_screenwidth(), sh = tk::root()->winfo_screenheight();
  auto master = tk::make<tk::Toplevel>();
  master->geometry("400x300+100+100");
  tk::update();
  auto expect_at = [&](Pos want, const SimpleDialogArgs& args) {
    SimpleDialog d(*master, args);
    Pos p = position(d);
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
    return std::make_pair(d.root->winfo_reqwidth(), d.root->winfo_reqheight());
  };
  SimpleDialogArgs small{.text = "hello", .buttons = {"OK"}};
  // Measure the dialog once, then check the rules.
  SimpleDialog probe(*master, small);
  const int W = probe.root->winfo_reqwidth(), H = probe.root->winfo_reqheight();
  probe.root->destroy();
  int mx = master->winfo_rootx(), my = master->winfo_rooty();
  expect_at({static_cast<int>(mx + (400 - W) * 0.5), static_cast<int>(my + (300 - H) * 0.3)}, small);

  master->geometry("400x300+" + std::to_string(sw - 50) + "+100");  // near the right edge
  tk::update();
  expect_at({sw - W, static_cast<int>(master->winfo_rooty() + (300 - H) * 0.3)}, small);

  master->geometry("400x300+-380+" + std::to_string(sh - 20));  // off the left and bottom edges
  tk::update();
  expect_at({0, sh - H}, small);

  master->withdraw();  // unmapped: the whole screen
  tk::update();
  expect_at({static_cast<int>((sw - W) * 0.5), static_cast<int>((sh - H) * 0.3)}, small);

  // Wider than the screen: the right edge on the screen's right edge.
  SimpleDialogArgs wide{.text = std::string(3000, 'w'), .buttons = {"OK"}, .aspect = 100000};
  SimpleDialog big(*master, wide);
  int BW = big.root->winfo_reqwidth();
  ASSERT_GT(BW, sw);
  EXPECT_EQ(position(big).x, sw - BW);
}

// --- the toolkit's error display -----------------------------------------------------------------

TEST_F(Dialog, ToolkitErrorShowsTheDialogAndReturnsWhenClosed) {
  auto& s = widgetkit::state();
  widgetkit::initialize(s, tk::root());
  dialogbase::install();
  std::string title, text, button;
  bool ran = false;
  tk::after(50, [&] {
    for (auto& p : tk::root()->winfo_children()) {
      if (tk::call("winfo", "class", p) != "Toplevel") continue;
      title = tk::call("wm", "title", p);
      for (auto& c : tk::callv({"winfo", "children", p}).strings()) {
        if (tk::call("winfo", "class", c) == "Message") text = tk::call(c, "cget", "-text");
        if (tk::call("winfo", "class", c) == "TFrame")
          for (auto& b : tk::callv({"winfo", "children", c}).strings()) {
            button = tk::call(b, "cget", "-text");
            tk::call(b, "invoke");
          }
      }
    }
    ran = true;
  });
  widgetkit::error(tools::ValueError("[exit] {bad"));
  EXPECT_TRUE(ran);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, "ValueError: [exit] {bad");
  EXPECT_EQ(button, "OK");
  s.root.reset();
}

}  // namespace
