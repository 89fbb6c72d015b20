// Module state, the basic widgets and the implicit parent.
#include <gtest/gtest.h>

#include "wk_fixture.h"

namespace {

// Exercises the toolkit's shared state, its basic widgets and the rules for choosing a parent,
// against a running Tk. Widgets made without a master go into the frame that wk::pFrame() names at
// that moment, so the order of set_pFrame, gri and make decides each result. A frame keeps the
// pFrame of its construction and puts it back when its block ends. The spin box cases add a
// fixture that counts command calls and send it keys, or call its key handler directly.
class Basic : public WkTest {};

TEST_F(Basic, StateAfterLoadAndInitialize) {
  auto& s = wk::state();
  EXPECT_EQ(wk::pFrame(), nullptr);
  EXPECT_EQ(wk::pWidget(), nullptr);
  EXPECT_FALSE(s.root.has());
  EXPECT_THROW(s.root.get(), tools::AttributeError);
  // busy() needs the root entry, so it throws until wk::initialize has filled it; the same call
  // succeeds below.
  EXPECT_THROW(s.busy(), tools::AttributeError);
  EXPECT_FALSE(s.contentPane.has());
  EXPECT_THROW(s.viewPane.get<tk::Widget>(), tools::AttributeError);

  wk::initialize(s, tk::root());
  s.busy();
  s.not_busy();
  EXPECT_EQ(s.root.get(), tk::root());

  auto pane = std::make_shared<int>(7);
  s.contentpane.set(pane);  // the other spelling, the same entry
  EXPECT_EQ(s.contentPane.get<int>(), pane);
  // The entry remembers the type it was stored with. An unset entry gives AttributeError, a set
  // entry asked for as another type gives TypeError.
  EXPECT_THROW(s.contentPane.get<double>(), tools::TypeError);
  s.contentPane.reset();
}

TEST_F(Basic, SpacingConstants) {
  EXPECT_EQ(wk::Abstand::innenMitText, 1);
  EXPECT_EQ(wk::Abstand::innen, 1);
  EXPECT_EQ(wk::Abstand::rand, 2);
  EXPECT_EQ(wk::Abstand::zwischenFrames, 1);
}

TEST_F(Basic, EntrySetReplacesAndLabelSetGet) {
  auto e = tk::make<wk::Entry>();
  // The longer text goes in first, so anything left over from it would show up after the shorter
  // one.
  e->set("old text that is long");
  e->set("new");
  EXPECT_EQ(e->get(), "new");
  auto l = tk::make<wk::Label>();
  l->set("shown");
  EXPECT_EQ(l->get(), "shown");
}

TEST_F(Basic, RPackReturnsTheWidgetItself) {
  auto b = tk::make<wk::Button>();
  const auto& same = wk::rPack(b, {{"side", "left"}, {"padx", 3}});
  EXPECT_EQ(same, b);
  EXPECT_EQ(b->pack_info()["side"], "left");
  EXPECT_EQ(b->pack_info()["padx"], "3");
}

TEST_F(Basic, WidgetsWithoutMasterGoIntoPFrame) {
  auto l0 = tk::make<wk::Label>();
  EXPECT_EQ(l0->master_path(), ".");  // no pFrame yet: the root window
  auto p = tk::make<tk::Frame>();
  wk::set_pFrame(p);
  auto f = tk::make<wk::Frame>();
  auto b = tk::make<wk::Button>();
  auto l = tk::make<wk::Label>();
  EXPECT_EQ(f->master_path(), p->path());
  EXPECT_EQ(b->master_path(), p->path());
  EXPECT_EQ(l->master_path(), p->path());
  // prev_parent holds the pFrame found at construction; it is what the end of a block restores.
  EXPECT_EQ(f->prev_parent, p);
}

TEST_F(Basic, FramePaddingIsAlwaysZero) {
  auto f = tk::make<wk::Frame>(tk::Options{{"pad", 5}});
  EXPECT_EQ(f->cget("padding"), "0");
  auto lf = tk::make<wk::LabelFrame>(nullptr, tk::Options{{"padding", 5}, {"text", "t"}});
  EXPECT_EQ(lf->cget("padding"), "0");
}

TEST_F(Basic, FrameRefusesPadxAndPady) {
  auto p = tk::make<tk::Frame>();
  wk::set_pFrame(p);
  // The count is compared after the refusals: a refused frame must leave no half-built child
  // window behind.
  auto children_before = p->winfo_children().size();
  for (const char* opt : {"padx", "pady"}) {
    try {
      tk::make<wk::Frame>(tk::Options{{opt, 2}});
      FAIL() << "accepted " << opt;
    } catch (const tools::Exception& e) {
      EXPECT_EQ(e.message(), "pady and padx not allowed in custom Frame");
    }
    try {
      tk::make<wk::LabelFrame>(p, tk::Options{{opt, 2}});
      FAIL() << "accepted " << opt;
    } catch (const tools::Exception& e) {
      EXPECT_EQ(e.message(), "pady and padx not allowed in custom LabelFrame");
    }
  }
  EXPECT_EQ(p->winfo_children().size(), children_before);
  EXPECT_EQ(wk::pFrame(), p);
}

TEST_F(Basic, BlockRestoresTheParentOfItsBuildTimeAlsoOnError) {
  auto P = tk::make<tk::Frame>();
  auto Q = tk::make<tk::Frame>();
  wk::set_pFrame(P);
  // gri makes the frame it places the new pFrame, while prev_parent still holds P.
  auto f = wk::gri(tk::make<wk::Frame>());
  EXPECT_EQ(wk::pFrame(), f);
  // Moving pFrame to Q separates the two possible results: restoring the value at block entry
  // would give Q or f, not P.
  wk::set_pFrame(Q);
  EXPECT_THROW(f->with([] { throw tools::ValueError("inside"); }), tools::ValueError);
  EXPECT_EQ(wk::pFrame(), P);  // the value when the frame was built, not Q
}

TEST_F(Basic, NestedBlocks) {
  auto P = tk::make<tk::Frame>();
  wk::set_pFrame(P);
  auto f1 = wk::gri(tk::make<wk::Frame>());
  {
    // The guard lives until the closing brace, and its destruction puts pFrame back. The inner
    // guards end first, so the parents unwind f3, f2, f1, P.
    auto b1 = f1->block();
    auto f2 = wk::gri(tk::make<wk::Frame>());
    {
      auto b2 = f2->block();
      auto f3 = wk::gri(tk::make<wk::Frame>());
      {
        auto b3 = f3->block();
        EXPECT_EQ(wk::pFrame(), f3);
        auto l = tk::make<wk::Label>();
        EXPECT_EQ(l->master_path(), f3->path());
      }
      EXPECT_EQ(wk::pFrame(), f2);
    }
    EXPECT_EQ(wk::pFrame(), f1);
  }
  EXPECT_EQ(wk::pFrame(), P);
}

TEST_F(Basic, ButtonIsOutOfTabTraversalUnlessAsked) {
  auto quiet = tk::make<wk::Button>();
  auto reached = tk::make<wk::Button>(tk::Options{{"takefocus", 1}});
  EXPECT_EQ(quiet->cget("takefocus"), "0");
  EXPECT_EQ(reached->cget("takefocus"), "1");
  auto e = tk::make<wk::Entry>();
  quiet->pack();
  reached->pack();
  e->pack();
  // tk_focusNext passes over windows that are not viewable, so the widgets must be mapped before
  // the tab order is asked for.
  tk::update();
  // Tab order from the entry skips the quiet button.
  EXPECT_EQ(tk::call("tk_focusNext", e->path()), reached->path());
  EXPECT_EQ(tk::call("tk_focusNext", reached->path()), e->path());
}

class SpinboxTest : public WkTest {
 protected:
  void SetUp() override {
    WkTest::SetUp();
    // Counts the runs of the spin box's command. set() does not run it: after set(4) and one page
    // key the count is 1.
    std::string cmd = tk::create_command([this](const tk::Words&) { ++commands; }, nullptr);
    sb = tk::make<wk::Spinbox>(nullptr, tk::Options{{"from", 0}, {"to", 10}, {"command", cmd}});
    sb->pack();
    tk::update();
  }
  std::shared_ptr<wk::Spinbox> sb;
  int commands = 0;
};

TEST_F(SpinboxTest, PageKeysStepLikeArrows) {
  sb->set(4);
  key(*sb, "<Prior>");
  EXPECT_EQ(sb->get(), "5");
  EXPECT_EQ(commands, 1);
  key(*sb, "<Next>");
  EXPECT_EQ(sb->get(), "4");
  EXPECT_EQ(commands, 2);
}

TEST_F(SpinboxTest, KeyCodeZeroIsStoppedDigitsAreTyped) {
  sb->set(4);
  sb->call("icursor", "end");
  key(*sb, "<Up>");
  EXPECT_EQ(sb->get(), "5");
  // A key with key code 0 cannot be generated here (X's input method reads a
  // string that only a real one has): ask the handler that <Key> runs.
  EXPECT_NE(tk::binding(sb->path(), "<Key>"), "");
  tk::Event zero;
  zero.keycode = 0;
  zero.keysym = "Up";
  // Break ends the handling of the key, so the class binding never sees it, although the keysym
  // says Up.
  EXPECT_EQ(sb->on_key(zero), tk::Result::Break);
  tk::Event up;
  up.keycode = 111;
  EXPECT_EQ(sb->on_key(up), tk::Result::Continue);
  // The cursor goes behind the 5, so the typed 7 gives "57".
  sb->call("icursor", "end");
  sb->event_generate("<KeyPress>", {{"keysym", "7"}});
  EXPECT_EQ(sb->get(), "57");
}

TEST_F(SpinboxTest, SetWritesTheTextAsItIs) {
  sb->set(std::optional<std::string>("abc"));
  sb->set(7);
  EXPECT_EQ(sb->get(), "7");
  sb->set(std::nullopt);
  // An empty optional writes the text -999, even though the box runs from 0 to 10.
  EXPECT_EQ(sb->get(), "-999");
  sb->set(250);  // the range is not applied
  EXPECT_EQ(sb->get(), "250");
}

}  // namespace
