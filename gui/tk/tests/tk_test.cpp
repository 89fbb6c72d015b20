// The Tk layer: words never become script, callbacks and their errors, widget
// lifetime, variables, timers, images and fonts.
#include <gtest/gtest.h>

#include <thread>

#include "tk/testing.h"
#include "tk/tk.h"

namespace {

using tk::testing::GuiTest;

class TkLayer : public GuiTest {};

// Texts that would do harm if they were ever spliced into a script.
const std::vector<std::string> kHostile = {
    "[exit]", "{", "}", "a } b { c", "$env(HOME)", "\"quoted", "back\\slash", "-type", "--",
    "semi; exit", "line\nbreak", std::string("nul\0byte", 8), "Grüße €", "\xF0\x9F\x98\x80 emoji", ""};

// Sends each text through an entry, a label and the clipboard and expects it back unchanged. A
// text evaluated as script on the way would come back altered, raise an error or end the process.
TEST_F(TkLayer, TextsPassUnchangedThroughWidgetsAndClipboard) {
  auto e = tk::make<tk::Entry>();
  auto l = tk::make<tk::Label>();
  for (const auto& s : kHostile) {
    // Names the current text in a failure message, since the same checks run for the whole list.
    SCOPED_TRACE(s);
    e->set(s);
    EXPECT_EQ(e->get(), s);
    l->set(s);
    EXPECT_EQ(l->get(), s);
    tk::clipboard_clear();
    tk::clipboard_append(s);
    if (!s.empty()) {
      EXPECT_EQ(tk::clipboard_get(), s);
    }
  }
  // The interpreter is still there and still ours: no [exit] ran.
  EXPECT_TRUE(e->winfo_exists());
}

// The values contain blanks, braces and brackets. Joined with plain blanks, "two words" would come
// back as two elements and "{brace" would not parse as a list at all.
TEST_F(TkLayer, ListOptionsAreRealLists) {
  std::vector<tk::Arg> values{"plain", "two words", "{brace", "[exit]", ""};
  auto c = tk::make<tk::Combobox>(nullptr, tk::Options{{"values", tk::list(values)}});
  auto got = c->cget_obj("values").strings();
  EXPECT_EQ(got, (std::vector<std::string>{"plain", "two words", "{brace", "[exit]", ""}));
  auto b = tk::make<tk::Button>();
  // Two paddings, 4 on the left and 0 on the right, must arrive as one list value; grid reports
  // them as "4 0".
  b->grid({{"padx", tk::pair(4, 0)}});
  EXPECT_EQ(b->grid_info()["padx"], "4 0");
}

// The error code is checked as separate words, so callers can tell errors apart without reading
// the message.
TEST_F(TkLayer, TclErrorsCarryTheErrorCode) {
  auto c = tk::make<tk::Combobox>(nullptr, tk::Options{{"values", tk::list({"a", "b"})}});
  try {
    // The list has two entries, so only 0 and 1 are valid positions.
    c->current(5);
    FAIL() << "no error";
  } catch (const tk::TclError& e) {
    // An assertion that stops the test, because the next checks index into the vector.
    ASSERT_GE(e.error_code.size(), 3u);
    EXPECT_EQ(e.error_code[0], "TTK");
    EXPECT_EQ(e.error_code[2], "IDX_RANGE");
    EXPECT_NE(std::string(e.message()).find("out of range"), std::string::npos);
  }
  EXPECT_THROW(tk::make<tk::Frame>(nullptr, tk::Options{{"nosuchoption", 1}}), tk::TclError);
}

TEST_F(TkLayer, BindingHandlerGetsEventFieldsAndMayBreak) {
  auto e = tk::make<tk::Entry>();
  e->pack();
  tk::update();
  tk::Event seen;
  e->bind("<Button-1>", [&](const tk::Event& ev) {
    seen = ev;
    return tk::Result::Continue;
  });
  // A generated event is handled before the call returns, so seen is filled by the next line
  // without running the event loop.
  e->event_generate("<Button-1>", {{"x", 5}, {"y", 7}});
  EXPECT_EQ(seen.widget, e->path());
  EXPECT_EQ(seen.x, 5);
  EXPECT_EQ(seen.y, 7);
  EXPECT_EQ(seen.num, 1);
  EXPECT_EQ(seen.keycode, 0);  // "??" for a mouse event
  EXPECT_EQ(seen.widget_object(), e);

  // Break keeps the class binding from inserting the key; Continue lets it.
  bool stop = true;
  // The handler captures stop by reference, so the same binding first breaks and later continues
  // without being bound again.
  e->bind("<Key>", [&](const tk::Event& ev) {
    seen = ev;
    return stop ? tk::Result::Break : tk::Result::Continue;
  });
  GuiTest::key(*e, "<Key-x>");
  EXPECT_EQ(seen.keysym, "x");
  EXPECT_EQ(e->get(), "");
  stop = false;
  GuiTest::key(*e, "<Key-y>");
  EXPECT_EQ(e->get(), "y");
}

// Follows the Tcl command behind a binding: a plain second bind must delete the first command, or
// each rebinding would leave one behind.
TEST_F(TkLayer, RebindingReplacesAndDeletesTheOldCommand) {
  auto f = tk::make<tk::Frame>();
  f->bind("<<A>>", [](const tk::Event&) { return tk::Result::Continue; });
  std::string first = tk::binding(f->path(), "<<A>>");
  // The binding script starts with the name of the command, followed by its arguments, so the text
  // up to the first blank is the name.
  std::string cmd1 = first.substr(0, first.find(' '));
  EXPECT_TRUE(tk::command_exists(cmd1));
  int n = 0;
  f->bind("<<A>>", [&](const tk::Event&) {
    ++n;
    return tk::Result::Continue;
  });
  EXPECT_FALSE(tk::command_exists(cmd1));
  // The final true adds this handler to the existing one. One event then runs both, and n becomes
  // 1 + 10 = 11; had it replaced the other, n would be 10.
  f->bind("<<A>>", [&](const tk::Event&) {
    n += 10;
    return tk::Result::Continue;
  }, true);
  f->event_generate("<<A>>");
  EXPECT_EQ(n, 11);
}

TEST_F(TkLayer, ExceptionInBindingBecomesABackgroundError) {
  auto f = tk::make<tk::Frame>();
  f->bind("<<Boom>>", [](const tk::Event&) -> tk::Result { throw tools::ValueError("bad value"); });
  f->event_generate("<<Boom>>");
  // Tcl reports background errors from the event loop, not at the point of failure, so the loop
  // must run once before the list is looked at.
  tk::update();
  ASSERT_EQ(background_errors.size(), 1u);
  EXPECT_EQ(background_errors[0], "ValueError: bad value");
}

// The exception crosses Tcl on its way: invoke calls into Tk, Tk calls the command, and the
// command throws. The caller must still catch the KeyError itself, not a TclError with its text.
TEST_F(TkLayer, ExceptionInCommandReachesTheCppCallerUnchanged) {
  auto b = tk::make<tk::Button>(nullptr, tk::Options{});
  std::string cmd = b->command([](const tk::Words&) { throw tools::KeyError("missing"); });
  b->configure({{"command", cmd}});
  try {
    b->invoke();
    FAIL() << "no error";
  } catch (const tools::KeyError& e) {
    EXPECT_EQ(e.message(), "missing");
  }
  // A later plain Tcl error is a TclError again, not the old exception.
  EXPECT_THROW(tk::call("nosuchcommand_xyz"), tk::TclError);
}

TEST_F(TkLayer, CommandGetsTheWordsTkAppends) {
  auto s = tk::make<tk::Scrollbar>();
  tk::Words got;
  s->configure({{"command", s->command([&](const tk::Words& w) { got = w; })}});
  // Calls the command by name with extra words, just as a scrollbar does when it is moved. The
  // number 0.5 reaches the handler as the text "0.5".
  tk::callv({s->command([&](const tk::Words& w) { got = w; }), "moveto", 0.5});
  EXPECT_EQ(got, (tk::Words{"moveto", "0.5"}));
}

// A frame that counts its on_destroy calls in an int owned by the test. Only the pointer is kept,
// so the int must outlive the widget.
class Probe : public tk::Frame {
 public:
  explicit Probe(int* destroyed) : tk::Frame(nullptr, {}), destroyed_(destroyed) {}

 protected:
  void on_destroy() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// First checks that the widget survives the loss of the test's own pointer, then that destroying
// the window ends its commands, its timer and its lookup by path, with on_destroy called exactly
// once.
TEST_F(TkLayer, WidgetLivesWithItsWindowAndLearnsOfItsEnd) {
  int destroyed = 0;
  std::string path, cmd;
  int ran = 0;
  {
    // p is the only pointer the test holds, and it is gone at the end of this block; path and cmd
    // are kept as plain text to find things again.
    auto p = tk::make<Probe>(&destroyed);
    path = p->path();
    cmd = p->command([&](const tk::Words&) { ++ran; });
    p->bind("<<Ping>>", [&](const tk::Event&) {
      ++ran;
      return tk::Result::Continue;
    });
  }
  // Not stored anywhere by the test: the layer keeps it while the window lives.
  auto again = std::dynamic_pointer_cast<Probe>(tk::Widget::from_path(path));
  ASSERT_TRUE(again);
  tk::callv({"event", "generate", path, "<<Ping>>"});
  EXPECT_EQ(ran, 1);

  int timer_ran = 0;
  // Due at once, but it can run only when the event loop does, so it is still pending when the
  // window is destroyed.
  again->after(0, [&] { ++timer_ran; });
  // The pointer in again keeps the C++ object alive past its window, which is why alive() and
  // configure() can still be called on it.
  again->destroy();
  EXPECT_FALSE(again->alive());
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(tk::command_exists(cmd));
  EXPECT_EQ(tk::Widget::from_path(path), nullptr);
  tk::update();
  EXPECT_EQ(timer_ran, 0);  // the timer of a destroyed widget never touches it
  // Calls on a dead widget are Tk errors, not crashes.
  EXPECT_THROW(again->configure({{"width", 3}}), tk::TclError);
}

TEST_F(TkLayer, ChildrenDieWithTheirParent) {
  auto top = tk::make<tk::Toplevel>();
  auto inner = tk::make<tk::Frame>(top);
  auto label = tk::make<tk::Label>(inner, tk::Options{{"text", "x"}});
  EXPECT_EQ(label->master(), inner);
  EXPECT_EQ(inner->master(), top);
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // label's path begins with the path of its parent and a dot.
  EXPECT_EQ(label->path().rfind(inner->path() + ".", 0), 0u);
  top->destroy();
  EXPECT_FALSE(inner->alive());
  EXPECT_FALSE(label->alive());
}

// The throw comes when the Frame base is already built. The root must have as many children
// afterwards as before, so nothing of the half-built widget may stay behind.
TEST_F(TkLayer, ConstructorThatThrowsLeavesNoWindow) {
  struct Bad : tk::Frame {
    Bad() : tk::Frame(nullptr, {}) { throw tools::ValueError("half built"); }
  };
  auto before = tk::root()->winfo_children().size();
  EXPECT_THROW(tk::make<Bad>(), tools::ValueError);
  EXPECT_EQ(tk::root()->winfo_children().size(), before);
}

// The variable and the button are checked both ways: invoke turns 1 into 0 in the variable, and
// setting 1 makes the button selected.
TEST_F(TkLayer, IntVarFollowsACheckbutton) {
  tk::IntVar v(1);
  auto c = tk::make<tk::Checkbutton>(nullptr, tk::Options{{"variable", v.name()}});
  EXPECT_EQ(v.get(), 1);
  c->invoke();
  EXPECT_EQ(v.get(), 0);
  v.set(1);
  EXPECT_TRUE(c->instate("selected"));
  // Any text can be stored; the failure comes only when it is read as a number.
  v.set_string("abc");
  EXPECT_THROW(v.get(), tk::TclError);
}

// The timer for 20 ms is set first but must run after the one for 0 ms. The cancelled one would
// leave 99 in the list if it still ran.
TEST_F(TkLayer, TimersRunInOrderAndCanBeCancelled) {
  std::vector<int> order;
  tk::after(20, [&] { order.push_back(2); });
  tk::after(0, [&] { order.push_back(1); });
  auto gone = tk::after(0, [&] { order.push_back(99); });
  EXPECT_TRUE(tk::timer_pending(gone));
  tk::after_cancel(gone);
  EXPECT_FALSE(tk::timer_pending(gone));
  // Ends the loop well after the last timer of interest; without it mainloop would not return.
  tk::after(40, [&] { tk::quit(); });
  tk::mainloop();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The first timer starts a second loop inside the outer one. The quit from the inner timer ends
// just that loop, so "inner done" is logged next; only the second quit lets the outer mainloop
// return.
TEST_F(TkLayer, QuitEndsTheInnermostLoop) {
  std::vector<std::string> log;
  tk::after(0, [&] {
    tk::after(0, [&] {
      log.push_back("inner quit");
      tk::quit();
    });
    // Only the outer loop runs at this point, so the depth is 1; it is back at 0 once both have
    // ended.
    EXPECT_EQ(tk::loop_depth(), 1);
    tk::mainloop();
    log.push_back("inner done");
    tk::quit();
  });
  tk::mainloop();
  log.push_back("outer done");
  EXPECT_EQ(log, (std::vector<std::string>{"inner quit", "inner done", "outer done"}));
  EXPECT_EQ(tk::loop_depth(), 0);
}

TEST_F(TkLayer, ExceptionInTimerIsABackgroundError) {
  tk::after(0, [] { throw tools::MyException("late"); });
  EXPECT_TRUE(wait_for([&] { return !background_errors.empty(); }));
  EXPECT_EQ(background_errors[0], "MyException: late");
}

// Another thread wakes the event loop: the handler runs on the Tk thread,
// once for notifications that came together, and again for a later one; an
// exception in it is a background error.
TEST_F(TkLayer, WakeupRunsItsHandlerOnTheTkThread) {
  const auto tkThread = std::this_thread::get_id();
  int runs = 0;
  bool onTkThread = true;
  // The handler changes runs and onTkThread without a lock, which holds only because it runs on
  // the thread that reads them. onTkThread stays false after a single run elsewhere.
  tk::Wakeup w([&] {
    ++runs;
    onTkThread = onTkThread && std::this_thread::get_id() == tkThread;
  });
  // Joining before the event loop runs makes sure that both notifications are in, so they must be
  // merged into one run.
  std::thread([&] {
    w.notify();
    w.notify();
  }).join();
  ASSERT_TRUE(wait_for([&] { return runs > 0; }));
  // Gives a wrongly queued second run the chance to happen before the count is checked.
  tk::update();
  EXPECT_EQ(runs, 1);
  std::thread([&] { w.notify(); }).join();
  ASSERT_TRUE(wait_for([&] { return runs > 1; }));
  EXPECT_TRUE(onTkThread);
  tk::update();
  EXPECT_EQ(runs, 2);

  tk::Wakeup failing([] { throw tools::ValueError("from the handler"); });
  // Notifying from the Tk thread itself works as well; the handler's exception surfaces through
  // the event loop.
  failing.notify();
  ASSERT_TRUE(wait_for([&] { return !background_errors.empty(); }));
  EXPECT_NE(background_errors.back().find("from the handler"), std::string::npos);
}

// Gives the pixels distinct values by column and row, so swapped axes or channels would show.
// Pixel (2, 1) must come back as red 10 * 2 = 20 and green 100 + 1 = 101, with alpha 255 because
// an RGB picture has none.
TEST_F(TkLayer, PhotoFromPictureKeepsThePixels) {
  imaging::Picture rgb(imaging::Mode::RGB, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = rgb.px(x, y);
      p[0] = static_cast<uint8_t>(10 * x);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = 7;
    }
  auto photo = tk::Photo::from_picture(rgb);
  EXPECT_EQ(photo->width(), 3);
  EXPECT_EQ(photo->height(), 2);
  auto back = photo->to_picture();
  EXPECT_EQ(back.px(2, 1)[0], 20);
  EXPECT_EQ(back.px(2, 1)[1], 101);
  EXPECT_EQ(back.px(2, 1)[3], 255);

  imaging::Picture grey(imaging::Mode::L, 1, 1, 77);
  photo->put(grey);  // smaller: the image shrinks to the new picture
  EXPECT_EQ(photo->width(), 1);
  // One grey sample of 77 is spread over the colour channels, so the first and the third are
  // equal.
  back = photo->to_picture();
  EXPECT_EQ(back.px(0, 0)[0], 77);
  EXPECT_EQ(back.px(0, 0)[2], 77);

  imaging::Picture rgba(imaging::Mode::RGBA, 1, 1, 0);
  // Red under a fully transparent pixel: the alpha of 0 must survive the round trip and not be
  // replaced by 255.
  rgba.px(0, 0)[0] = 255;
  photo->put(rgba);
  EXPECT_EQ(photo->to_picture().px(0, 0)[3], 0);

  // Modes the photo cannot show are refused with a ValueError; CMYK is one of them.
  EXPECT_THROW(photo->put(imaging::Picture(imaging::Mode::CMYK, 1, 1)), tools::ValueError);
  auto label = tk::make<tk::Label>(nullptr, tk::Options{{"image", photo->name()}});
  EXPECT_EQ(label->cget("image"), photo->name());
}

// Setting only the size must leave the family as in a font made without options.
TEST_F(TkLayer, FontWithoutFamilyTakesTheDefault) {
  tk::Font f({{"size", 7}});
  tk::Font plain;
  EXPECT_EQ(f.actual("size"), "7");
  EXPECT_EQ(f.actual("family"), plain.actual("family"));
}

// Title and icon name contain characters that Tcl would substitute or parse in a script; they must
// read back as plain text.
TEST_F(TkLayer, ToplevelWindowManagerCalls) {
  auto top = tk::make<tk::Toplevel>();
  top->title("[exit] {");
  EXPECT_EQ(top->title(), "[exit] {");
  top->iconname("icon $x");
  EXPECT_EQ(top->iconname(), "icon $x");
  int asked = 0;
  top->protocol("WM_DELETE_WINDOW", [&] { ++asked; });
  // Asked with the name alone, protocol returns the registered command. Calling it stands in for a
  // click on the close button, which would need a window manager.
  tk::callv({top->protocol("WM_DELETE_WINDOW")});
  EXPECT_EQ(asked, 1);
  top->withdraw();
  EXPECT_EQ(top->wm_state(), "withdrawn");
}

// The X focus coming to a window that a grab holds away is heard, by every
// watcher; an ended watch hears nothing.
TEST_F(TkLayer, FocusWatchersHearTheKeyboardComeInAlsoPastAGrab) {
  auto a = tk::make<tk::Toplevel>();
  auto b = tk::make<tk::Toplevel>();
  a->geometry("100x100+0+0");
  b->geometry("100x100+200+0");
  // X refuses the focus to a window that is not viewable, so both must be on the screen before
  // focus_force is used.
  ASSERT_TRUE(wait_for([&] { return a->winfo_viewable() && b->winfo_viewable(); }));
  a->focus_force();
  ASSERT_TRUE(wait_for([&] { return tk::focus_get() == a->path(); }));
  int first = 0, second = 0;
  const tk::FocusWatchId one = tk::watch_focus_in([&] { ++first; });
  const tk::FocusWatchId two = tk::watch_focus_in([&] { ++second; });
  a->grab_set();
  b->focus_force();
  // Focus changes arrive as events from the X server, so the test waits for them instead of
  // checking at once.
  EXPECT_TRUE(wait_for([&] { return first > 0 && second > 0; }));
  tk::unwatch_focus_in(one);
  tk::unwatch_focus_in(two);
  // The count is taken after both watches have ended. Moving the focus back to a must not raise
  // it.
  const int heard = first + second;
  a->focus_force();
  // Waits until the focus has really moved; otherwise the unchanged count could simply mean that
  // nothing had happened yet.
  ASSERT_TRUE(wait_for([&] { return tk::focus_get() == a->path(); }));
  tk::update();
  EXPECT_EQ(first + second, heard);
  a->grab_release();
}

TEST_F(TkLayer, StyleConfigureAndLookup) {
  tk::style::configure("Probe.TLabel", {{"foreground", "black"}, {"font", tk::list({"", 10})}});
  EXPECT_EQ(tk::style::lookup("Probe.TLabel", "foreground"), "black");
  EXPECT_EQ(tk::style::lookup("Probe.TLabel", "font"), "{} 10");
}

}  // namespace

// Each pattern is followed by its form in capital letters, once; patterns
// without small letters stay alone.
TEST(FileTypes, WithCapitalsAddsTheCapitalFormAfterEachPattern) {
  // Covers two patterns under one label, a capital form that is already listed and so not added
  // twice, a mixed form that gains ".JPEG", and "*", which has no letters to change.
  const std::vector<tk::FileType> got = tk::with_capitals({{"Excel", {".xlsx", ".xls"}},
                                                           {"vCard", {"*.vcf"}},
                                                           {"TIFF", {".tif", ".TIF"}},
                                                           {"mixed", {".Jpeg"}},
                                                           {"all", {"*"}}});
  const std::vector<std::vector<std::string>> want = {
      {".xlsx", ".XLSX", ".xls", ".XLS"}, {"*.vcf", "*.VCF"}, {".tif", ".TIF"}, {".Jpeg", ".JPEG"}, {"*"}};
  // The loop below indexes both vectors with the same k, so a different size must stop the test
  // here.
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].patterns, want[k]) << got[k].label;
  EXPECT_EQ(got[1].label, "vCard");
}

// Every letter of a pattern matches in either case; other characters,
// brackets and escaped letters stay as they are.
TEST(FileTypes, AnyLetterCaseBracketsEveryLetter) {
  // A letter becomes a pair with the small form first, whatever its case was: "M" and "m" both
  // give "[mM]", while the digit 3 stays. The last pattern is written with a doubled backslash and
  // holds a single one.
  const std::pair<std::string, std::string> cases[] = {
      {".xlsx", ".[xX][lL][sS][xX]"},
      {"*.vcf", "*.[vV][cC][fF]"},
      {".XLS", ".[xX][lL][sS]"},
      {".Mp3", ".[mM][pP]3"},
      {"*", "*"},
      {"*.[ch]", "*.[ch]"},
      {"*.\\a", "*.\\a"},
  };
  for (const auto& [pattern, want] : cases) {
    const auto got = tk::any_letter_case({{"label", {pattern}}});
    // Exactly one type must come back, since the next checks read element 0.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].label, "label");
    EXPECT_EQ(got[0].patterns, std::vector<std::string>{want}) << pattern;
  }
}
