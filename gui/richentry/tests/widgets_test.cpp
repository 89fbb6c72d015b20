// The rich entry and text widgets, driven with events and the clipboard.
#include <gtest/gtest.h>

#include "richentry/richentry.h"
#include "tk/testing.h"

namespace {

using richentry::PlusEntry;
using richentry::PlusText;

// What both widgets' tests watch: the <<menu_modified>> announcements.
class RichWidget : public tk::testing::GuiTest {
 protected:
  // Runs the event loop until a 30 ms timer has come due: what a widget left
  // pending has run by then.
  bool let_30ms_pass() {
    bool done = false;
    tk::after(30, [&] { done = true; });
    return wait_for([&] { return done; });
  }

  // Googletest builds a new fixture for each test, so the count starts at zero. The string keeps
  // what the widget held at the latest event, which shows whether the edit came before the
  // announcement.
  int modified = 0;
  std::string text_when_modified;
};

// Runs a packed PlusEntry with a listener on its change event. SetUp ends with an update so that
// the window exists on screen before a test sends it keys or clicks.
class RichEntry : public RichWidget {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    e = tk::make<PlusEntry>();
    e->pack();
    e->bind("<<menu_modified>>", [this](const tk::Event&) {
      ++modified;
      text_when_modified = e->get();
      return tk::Result::Continue;
    });
    tk::update();
  }
  // Types text key by key, as a user would.
  void type(tk::Widget& w, const std::string& text) {
    // Tk delivers key events to the window with the focus, so the widget must have it before the
    // first key.
    w.focus_force();
    tk::update();
    for (char c : text) {
      std::string keysym;
      int shift = 0;
      // Punctuation needs its X keysym name, while a letter or digit is its own name. State 1 is
      // the Shift bit. A test that types other punctuation needs a new case here.
      switch (c) {
        case '[': keysym = "bracketleft"; break;
        case ']': keysym = "bracketright"; break;
        case '{': keysym = "braceleft"; shift = 1; break;
        case '}': keysym = "braceright"; shift = 1; break;
        case '$': keysym = "dollar"; shift = 1; break;
        case ' ': keysym = "space"; break;
        default: keysym = std::string(1, c);
      }
      w.event_generate("<KeyPress>", {{"keysym", keysym}, {"state", shift}});
    }
  }
  bool wait_modified(int n) {
    // At least n events satisfy this, so it does not show that no further one follows.
    return wait_for([&] { return modified >= n; });
  }
  void clipboard(const std::string& s) {
    tk::clipboard_clear();
    tk::clipboard_append(s);
  }

  std::shared_ptr<PlusEntry> e;
};

// Brackets, an open brace and a dollar sign mean something to Tcl. If typing, copying, pasting or
// a label option evaluated the text as script, "[exit]" would end the program and "$y" would raise
// an error; the last check shows that the root window is still there.
TEST_F(RichEntry, TypedScriptTextSurvivesCopyAndPaste) {
  const std::string evil = "[exit] {x $y";
  type(*e, evil);
  ASSERT_EQ(e->get(), evil);
  key(*e, "<Control-a>");
  key(*e, "<Control-c>");
  EXPECT_EQ(tk::clipboard_get(), evil);

  auto other = tk::make<PlusEntry>();
  other->pack();
  key(*other, "<Control-v>");
  EXPECT_EQ(other->get(), evil);
  auto label = tk::make<tk::Label>(nullptr, tk::Options{{"text", other->get()}});
  EXPECT_EQ(label->get(), evil);
  EXPECT_TRUE(tk::root()->winfo_exists());
}

TEST_F(RichEntry, CopyPutsRealLineBreaksAndLeavesTheEntry) {
  e->set("x|ny");
  e->selection_range(0, "end");
  EXPECT_EQ(e->copy(), tk::Result::Break);
  EXPECT_EQ(tk::clipboard_get(), "x\ny");
  EXPECT_EQ(e->get(), "x|ny");

  e->set("ab|");
  e->selection_range(0, "end");
  e->copy();
  EXPECT_EQ(tk::clipboard_get(), "ab");  // the trailing bar is dropped on the way out

  // Without an argument get_data reads the whole content and needs no selection: the mark becomes
  // a line break, then the final bar is dropped.
  e->set("a|nb|");
  EXPECT_EQ(e->get_data(), "a\nb");
}

TEST_F(RichEntry, CopyWithoutSelectionLeavesTheClipboard) {
  clipboard("before");
  e->set("text");
  e->selection_clear();
  EXPECT_EQ(e->copy(), tk::Result::Break);
  EXPECT_EQ(tk::clipboard_get(), "before");
}

TEST_F(RichEntry, FailedSelectionReadKeepsTheClipboard) {
  // An entry that does not export its selection: PRIMARY cannot be read.
  auto quiet = tk::make<PlusEntry>(nullptr, tk::Options{{"exportselection", 0}});
  quiet->set("secret");
  quiet->selection_range(0, "end");
  // With PRIMARY given up, the entry still has its selection, so copy() goes on to the read and
  // fails there. The clipboard is filled afterwards and must survive, which holds only while
  // copy() reads before it clears.
  tk::callv({"selection", "clear", "-selection", "PRIMARY"});
  clipboard("keep me");
  EXPECT_THROW(quiet->copy(), tk::TclError);
  EXPECT_EQ(tk::clipboard_get(), "keep me");
}

TEST_F(RichEntry, CutWithoutSelectionStillAnnouncesModified) {
  clipboard("clip");
  e->set("abc");
  e->selection_clear();
  key(*e, "<Control-x>");
  EXPECT_EQ(e->get(), "abc");
  EXPECT_EQ(tk::clipboard_get(), "clip");
  EXPECT_EQ(modified, 0);  // not at once: 10 ms later
  EXPECT_TRUE(wait_modified(1));
}

TEST_F(RichEntry, CutRemovesSelectionAndModifiedComesAfter) {
  e->set("a|nbc");
  // Indices 0 to 4 cover the four characters "a|nb", the mark counting as two, so "c" remains.
  e->selection_range(0, 4);
  key(*e, "<Control-x>");
  EXPECT_EQ(e->get(), "c");
  EXPECT_EQ(tk::clipboard_get(), "a\nb");
  ASSERT_TRUE(wait_modified(1));
  EXPECT_EQ(text_when_modified, "c");
}

TEST_F(RichEntry, PasteReplacesSelectionWithEscapedText) {
  e->set("xabcx");
  // The selection is "abc". The clipboard text becomes "1|n2" and goes in where the selection was,
  // between the two x.
  e->selection_range(1, 4);
  e->icursor(4);
  clipboard("1\r\n2");
  key(*e, "<Control-v>");
  EXPECT_EQ(e->get(), "x1|n2x");
  EXPECT_TRUE(wait_modified(1));
}

// The failed clipboard read is caught inside paste_clipboard(), so paste() still starts its timer.
TEST_F(RichEntry, PasteFromEmptyClipboardChangesNothing) {
  tk::clipboard_clear();
  e->set("same");
  EXPECT_EQ(e->paste(), tk::Result::Break);
  EXPECT_EQ(e->get(), "same");
  EXPECT_TRUE(wait_modified(1));
}

TEST_F(RichEntry, TwoPastesGiveTwoEvents) {
  clipboard("z");
  e->paste();
  e->paste();
  EXPECT_TRUE(wait_modified(2));
  EXPECT_EQ(e->get(), "zz");
}

// The range end is exclusive, so five characters give sel.last 5.
TEST_F(RichEntry, ControlASelectsAllWithoutMovingTheCursor) {
  e->set("hello");
  e->icursor(2);
  key(*e, "<Control-a>");
  EXPECT_TRUE(e->selection_present());
  EXPECT_EQ(e->index("sel.first"), 0);
  EXPECT_EQ(e->index("sel.last"), 5);
  EXPECT_EQ(e->index("insert"), 2);
}

TEST_F(RichEntry, RightClickPopsUpTheMenu) {
  ASSERT_TRUE(e->menu);
  // The separator counts as an entry, which puts "Select all" at index 4.
  ASSERT_EQ(e->menu->entry_count(), 5);
  EXPECT_EQ(e->menu->entrycget(0, "label"), "Cut");
  EXPECT_EQ(e->menu->entrycget(1, "label"), "Copy");
  EXPECT_EQ(e->menu->entrycget(2, "label"), "Paste");
  EXPECT_EQ(e->menu->type(3), "separator");
  EXPECT_EQ(e->menu->entrycget(4, "label"), "Select all");
  EXPECT_EQ(e->menu->cget("tearoff"), "0");

  // Another widget takes the focus first; otherwise the entry might have it already and no
  // <FocusIn> would show that show_menu() asked for it.
  auto b = tk::make<tk::Button>();
  b->pack();
  b->focus_force();
  tk::update();
  // The posted menu takes the focus itself: watch the entry get it first.
  int focused = 0;
  e->bind("<FocusIn>", [&](const tk::Event&) {
    ++focused;
    return tk::Result::Continue;
  });
  int rx = e->winfo_rootx() + 3, ry = e->winfo_rooty() + 3;
  // The binding is a press followed by a release, so both events are needed. The root coordinates
  // are what show_menu() passes on as the menu's position.
  e->event_generate("<ButtonPress-3>", {{"x", 3}, {"y", 3}, {"rootx", rx}, {"rooty", ry}});
  e->event_generate("<ButtonRelease-3>", {{"x", 3}, {"y", 3}, {"rootx", rx}, {"rooty", ry}});
  tk::update();
  EXPECT_GE(focused, 1);
  EXPECT_TRUE(e->menu->winfo_ismapped());
  EXPECT_EQ(e->menu->winfo_rootx(), rx);
  EXPECT_EQ(e->menu->winfo_rooty(), ry);
  e->menu->unpost();
  // On X11 tk_popup sets a grab on the menu; left in place it would keep later events from other
  // widgets.
  tk::call("grab", "release", e->menu->path());
}

TEST_F(RichEntry, MenuCutActsLikeControlX) {
  e->set("abcd");
  e->selection_range(1, 3);
  e->menu->invoke(0);
  EXPECT_EQ(e->get(), "ad");
  EXPECT_EQ(tk::clipboard_get(), "bc");
  EXPECT_TRUE(wait_modified(1));
  e->menu->invoke(4);  // Select all
  EXPECT_EQ(e->index("sel.last"), 2);
}

// Here the C++ object is still held by the fixture and just the window is gone when the timer
// comes due.
TEST_F(RichEntry, PendingTimerOfADestroyedEntryDoesNothing) {
  clipboard("p");
  e->paste();
  e->destroy();
  EXPECT_TRUE(let_30ms_pass());
  EXPECT_TRUE(background_errors.empty());
  EXPECT_EQ(modified, 0);
}

TEST_F(RichEntry, PendingTimerOfAFreedEntryDoesNothing) {
  // The window and the C++ object are both gone when the timer comes due.
  clipboard("p");
  e->paste();
  // The weak pointer proves that the object was really freed, so that a timer callback touching it
  // would be a use after free.
  std::weak_ptr<PlusEntry> gone = e;
  e->destroy();
  e.reset();
  tk::detail::release_graveyard();
  ASSERT_TRUE(gone.expired());
  EXPECT_TRUE(let_30ms_pass());
  EXPECT_TRUE(background_errors.empty());
  EXPECT_EQ(modified, 0);
}

// --- PlusText ----------------------------------------------------------------------

class RichText : public RichWidget {
 protected:
  // The listener reads through PlusText::get, so the recorded text lacks Tk's own final line
  // break.
  void SetUp() override {
    GuiTest::SetUp();
    t = tk::make<PlusText>(nullptr, tk::Options{{"width", 20}, {"height", 4}});
    t->pack();
    t->bind("<<menu_modified>>", [this](const tk::Event&) {
      ++modified;
      text_when_modified = t->get("1.0", "end");
      return tk::Result::Continue;
    });
    tk::update();
  }
  std::shared_ptr<PlusText> t;
};

// Content "abc\n" comes back unchanged because the break dropped is the one Tk adds. From 1.0 to
// 2.0 the range is "ab\n", and there the content's own break is dropped.
TEST_F(RichText, GetDropsOneTrailingLineBreak) {
  struct Case {
    std::string content, from, to, expect;
  } cases[] = {
      {"", "1.0", "end", ""},
      {"abc", "1.0", "end", "abc"},
      {"abc\n", "1.0", "end", "abc\n"},
      {"ab\ncd", "1.0", "2.0", "ab"},
      {"abc", "1.0", "1.2", "ab"},
  };
  for (auto& c : cases) {
    t->delete_("1.0", "end");
    t->insert("1.0", c.content);
    EXPECT_EQ(t->get(c.from, c.to), c.expect) << c.content;
  }
}

TEST_F(RichText, AltReturnInsertsNothingAndStopsThere) {
  int top_saw = 0;
  // The toplevel is among a widget's binding tags, so this counter would rise if the text widget's
  // handler did not return Break.
  tk::bind(".", "<Alt-Return>", [&](const tk::Event&) {
    ++top_saw;
    return tk::Result::Continue;
  });
  t->insert("1.0", "ab");
  key(*t, "<Alt-Return>");
  EXPECT_EQ(t->get("1.0", "end"), "ab");
  EXPECT_EQ(top_saw, 0);
  // The handler refers to a local variable and must be gone before the test returns.
  tk::unbind(".", "<Alt-Return>");
}

TEST_F(RichText, SelectAllByKeyAndMenu) {
  t->insert("1.0", "one\ntwo");
  t->mark_set("insert", "1.1");
  key(*t, "<Control-a>");
  EXPECT_EQ(t->tag_ranges("sel"), (std::vector<std::string>{"1.0", "3.0"}));
  EXPECT_EQ(t->index("insert"), "1.1");
  // Clears the tag so that the menu entry has to set it again; two indices make one range.
  t->callv({"tag", "remove", "sel", "1.0", "end"});
  t->menu->invoke(4);
  EXPECT_EQ(t->tag_ranges("sel").size(), 2u);
}

TEST_F(RichText, MenuCutThenModified) {
  t->insert("1.0", "a\nb c");
  // The range covers "a\nb" across the line break, which reaches the clipboard without any
  // translation.
  t->tag_add("sel", "1.0", "2.1");
  t->menu->invoke(0);
  EXPECT_EQ(tk::clipboard_get(), "a\nb");
  EXPECT_EQ(t->get("1.0", "end"), " c");
  ASSERT_TRUE(wait_for([&] { return modified == 1; }));
  EXPECT_EQ(text_when_modified, " c");
}

TEST_F(RichText, MenuCopyAnnouncesNothing) {
  t->insert("1.0", "copy me");
  t->tag_add("sel", "1.0", "1.4");
  t->menu->invoke(1);
  EXPECT_EQ(tk::clipboard_get(), "copy");
  // Without this wait a count of zero would prove nothing, as an event would still be pending.
  let_30ms_pass();
  EXPECT_EQ(modified, 0);
}

TEST_F(RichText, PendingTimerOfAFreedTextDoesNothing) {
  tk::clipboard_clear();
  tk::clipboard_append("p");
  // The key reaches the widget's <<Paste>> handler through Tk's own mapping, and that handler
  // starts the timer.
  key(*t, "<Control-v>");
  std::weak_ptr<PlusText> gone = t;
  t->destroy();
  t.reset();
  tk::detail::release_graveyard();
  ASSERT_TRUE(gone.expired());
  EXPECT_TRUE(let_30ms_pass());
  EXPECT_TRUE(background_errors.empty());
  EXPECT_EQ(modified, 0);
}

TEST_F(RichText, PasteKeepsRealLineBreaks) {
  tk::clipboard_clear();
  tk::clipboard_append("x\ny");
  key(*t, "<Control-v>");
  // A PlusEntry would hold "x|ny" here.
  EXPECT_EQ(t->get("1.0", "end"), "x\ny");
  EXPECT_TRUE(wait_for([&] { return modified == 1; }));
}

}  // namespace
