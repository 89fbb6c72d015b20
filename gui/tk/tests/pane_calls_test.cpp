// The typed calls the panes use: stacking and hiding windows, write traces,
// canvas item stacking, panning and scrolling, frames of an animated GIF.
#include <gtest/gtest.h>

#include <string>

#include "tk/testing.h"
#include "tk/tk.h"

namespace {

using tk::testing::GuiTest;

class PaneCalls : public GuiTest {};

// The window on top at the centre of w (winfo containing).
std::string top_at_centre(const tk::Widget& w) {
  // Pending layout and stacking must be carried out first, or the coordinates and the window found
  // there would be stale.
  tk::update();
  int x = w.winfo_rootx() + w.winfo_width() / 2, y = w.winfo_rooty() + w.winfo_height() / 2;
  return tk::callv({"winfo", "containing", x, y}).str();
}

// Both frames have the same size and grid cell, so the upper one hides the other and the window
// found at the centre tells the stacking order.
TEST_F(PaneCalls, RaiseAndLowerDecideWhichFrameOfASharedCellShows) {
  auto a = tk::make<tk::Frame>(nullptr, tk::Options{{"width", 80}, {"height", 60}});
  auto b = tk::make<tk::Frame>(nullptr, tk::Options{{"width", 80}, {"height", 60}});
  a->grid({{"row", 20}, {"column", 10}});
  b->grid({{"row", 20}, {"column", 10}});
  EXPECT_EQ(top_at_centre(*a), b->path());  // made later: on top
  a->raise();
  EXPECT_EQ(top_at_centre(*a), a->path());
  a->lower();
  EXPECT_EQ(top_at_centre(*a), b->path());
  // With a sibling given, b goes directly below a, so a shows again although it was lowered itself
  // just before.
  b->lower(a.get());
  EXPECT_EQ(top_at_centre(*a), a->path());
}

TEST_F(PaneCalls, GridRemoveKeepsTheOptionsForTheNextGrid) {
  auto l = tk::make<tk::Label>(nullptr, tk::Options{{"text", "warning"}});
  l->grid({{"row", 30}, {"column", 10}, {"columnspan", 100}, {"sticky", "w"}});
  l->grid_remove();
  tk::update();
  EXPECT_FALSE(l->winfo_ismapped());
  EXPECT_TRUE(l->grid_info().empty());
  // A grid call without options brings the label back with those it had before the removal;
  // grid_info was empty only in between.
  l->grid();
  auto info = l->grid_info();
  EXPECT_EQ(info["row"], "30");
  EXPECT_EQ(info["columnspan"], "100");
}

TEST_F(PaneCalls, WriteTraceFiresOnEveryWriteAlsoOfTheSameValue) {
  tk::IntVar v(0);
  int fired = 0;
  v.trace("w", [&] { ++fired; });
  v.set(1);
  // Writing 1 over 1 must count too: the trace reports writes, not changes.
  v.set(1);
  EXPECT_EQ(fired, 2);
  auto c = tk::make<tk::Checkbutton>(nullptr, tk::Options{{"variable", v.name()}});
  c->invoke();  // Tk writes the variable itself
  EXPECT_EQ(fired, 3);
  // Reading is not a mode this trace accepts; it is refused with a ValueError, not a TclError.
  EXPECT_THROW(v.trace("r", [] {}), tools::ValueError);
}

// Counts the callback commands registered in Tcl before, during and after the life of the
// variable. The count is compared with the one at the start, since other callbacks may exist
// already.
TEST_F(PaneCalls, TraceCommandsEndWithTheVariable) {
  auto before = tk::callv({"info", "commands", "::gk::_cb*"}).strings().size();
  {
    tk::IntVar v(0);
    v.trace_write([] {});
    EXPECT_EQ(tk::callv({"info", "commands", "::gk::_cb*"}).strings().size(), before + 1);
  }
  EXPECT_EQ(tk::callv({"info", "commands", "::gk::_cb*"}).strings().size(), before);
}

TEST_F(PaneCalls, CanvasItemsRaiseAndLower) {
  auto c = tk::make<tk::Canvas>();
  int a = c->create("rectangle", {0, 0, 10, 10});
  int b = c->create("rectangle", {0, 0, 10, 10}, {{"tags", "cursor"}});
  int d = c->create("line", {0, 0, 10, 10});
  // The canvas lists its items from the bottom of the stack to the top, so the text shows the
  // stacking order directly.
  auto order = [&] { return c->call("find", "all"); };
  EXPECT_EQ(order(), std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d));
  // Raising by tag moves b to the top: a b d becomes a d b.
  c->tag_raise("cursor");
  EXPECT_EQ(order(), std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(b));
  // With a reference item, b lands just below d, which restores a b d. Without one, as in the
  // later call, it goes to the very bottom.
  c->tag_lower(b, tk::Arg(d));
  EXPECT_EQ(order(), std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d));
  c->tag_lower("cursor");
  EXPECT_EQ(order(), std::to_string(b) + " " + std::to_string(a) + " " + std::to_string(d));
}

TEST_F(PaneCalls, CanvasPansAndScrolls) {
  // An increment of 1 makes one scroll unit one pixel, and without border and highlight canvasx(0)
  // is exactly the left edge of the view. The fraction 0.5 of the 1000 wide region therefore gives
  // 500.
  auto c = tk::make<tk::Canvas>(nullptr, tk::Options{{"width", 100}, {"height", 100},
                                                     {"scrollregion", tk::list({0, 0, 1000, 1000})},
                                                     {"xscrollincrement", 1}, {"yscrollincrement", 1},
                                                     {"highlightthickness", 0}, {"borderwidth", 0}});
  c->pack();
  tk::update();
  c->xview_moveto(0.5);
  c->yview_moveto(0.25);
  EXPECT_DOUBLE_EQ(c->canvasx(0), 500);
  EXPECT_DOUBLE_EQ(c->canvasy(0), 250);
  // Units add to the current position: 500 + 10 = 510 across and 250 - 10 = 240 down.
  c->xview_scroll(10, "units");
  c->yview_scroll(-10, "units");
  EXPECT_DOUBLE_EQ(c->canvasx(0), 510);
  EXPECT_DOUBLE_EQ(c->canvasy(0), 240);
  // A drag of 3 pixels moves the view by gain × 3 the other way.
  c->scan_mark(50, 50);
  c->scan_dragto(47, 50, 1);
  EXPECT_DOUBLE_EQ(c->canvasx(0), 513);
  c->scan_mark(50, 50);
  // No gain is given, so the default of 10 applies: dragging 2 pixels down moves the view from 240
  // to 240 - 2 * 10 = 220.
  c->scan_dragto(50, 52);
  EXPECT_DOUBLE_EQ(c->canvasy(0), 220);
}

// A derived canvas whose xview does something else still scrolls through
// the typed calls.
struct Vetoing : tk::Canvas {
  using tk::Canvas::Canvas;
  std::string xview(const tk::Args&) override { return "vetoed"; }
};

// If xview_moveto went through the virtual xview, the override would swallow the call and the view
// would stay at 0 instead of 500.
TEST_F(PaneCalls, TypedScrollCallsBypassAnOverriddenView) {
  auto c = tk::make<Vetoing>(nullptr, tk::Options{{"width", 100}, {"scrollregion", tk::list({0, 0, 1000, 100})},
                                                          {"highlightthickness", 0}, {"borderwidth", 0}});
  c->pack();
  tk::update();
  c->xview_moveto(0.5);
  EXPECT_DOUBLE_EQ(c->canvasx(0), 500);
}

// Frames are numbered from 0, so with 8 frames index 7 is the last and 8 throws. A file that is no
// GIF counts 0 frames instead of failing.
TEST_F(PaneCalls, FramesOfTheBusyAnimation) {
  const std::string gif = std::string(GLY_SOURCE_DIR) + "/resources/gui/busy.gif";
  EXPECT_EQ(tk::Photo::gif_frame_count(gif), 8);
  auto f0 = tk::Photo::gif_frame(gif, 0);
  auto f3 = tk::Photo::gif_frame(gif, 3);
  EXPECT_EQ(f0->width(), 20);
  EXPECT_EQ(f3->height(), 20);
  EXPECT_NE(f0->to_picture().data, f3->to_picture().data);  // the ring turns
  EXPECT_THROW(tk::Photo::gif_frame(gif, 8), tk::TclError);
  EXPECT_EQ(tk::Photo::gif_frame_count(std::string(GLY_SOURCE_DIR) + "/README.md"), 0);
}

}  // namespace
