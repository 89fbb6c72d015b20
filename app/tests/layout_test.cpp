// The window-size arithmetic of the host, without a window.
#include <gtest/gtest.h>

#include "app/layout.h"

namespace {

using app::Frame;
using app::Size;

TEST(Layout, TheRoomIsTheWorkAreaLessTheFrame) {
  // 1366 x 768 with a 40-pixel taskbar; openbox's title and a menu bar above.
  const tk::ScreenBox work{0, 0, 1366, 728};
  EXPECT_EQ(app::room_in(work, {1, 52, 1, 1}), (Size{1364, 675}));
  EXPECT_EQ(app::room_in(work, {}), (Size{1366, 728}));
  EXPECT_EQ(app::room_in({0, 0, 10, 10}, {20, 20, 20, 20}), (Size{1, 1}));  // never nothing
}

TEST(Layout, TheWindowGrowsToItsContentWithinTheRoomAndKeepsAUsersSize) {
  const Size room{1364, 675};
  struct Case {
    Size current, requested;
    bool user;
    Size expected;
  } cases[] = {
      {{0, 0}, {1277, 716}, false, {1277, 675}},        // first showing: fitted to the work area
      {{0, 0}, {800, 500}, false, {800, 500}},          // a content that fits is shown whole
      {{1277, 675}, {1000, 400}, false, {1277, 675}},   // a panel closed: no jump
      {{1000, 600}, {1300, 650}, false, {1300, 650}},   // a wider panel opened: grows
      {{900, 550}, {1277, 748}, true, {900, 550}},      // the user's size is kept
      {{1366, 709}, {1277, 748}, true, {1366, 709}},    // maximized: kept
      {{1500, 900}, {1277, 748}, false, {1364, 675}},   // beyond the room: back inside it
      {{0, 0}, {1277, 748}, true, {1277, 675}},         // nothing shown yet: no user size
  };
  for (const auto& c : cases) {
    const Size got = app::fit_window(c.current, c.requested, room, c.user);
    EXPECT_EQ(got, c.expected) << c.current.width << "x" << c.current.height << " asking " << c.requested.width
                               << "x" << c.requested.height << (c.user ? " (user)" : "");
  }
}

TEST(Layout, TheFrameIsKeptInsideTheWorkArea) {
  const tk::ScreenBox work{0, 0, 1366, 728};
  const Frame f{1, 52, 1, 1};
  auto at = app::keep_inside({87, 0}, {1277, 675}, f, work);
  EXPECT_EQ(at.x, 87);
  EXPECT_EQ(at.y, 0);
  at = app::keep_inside({400, 100}, {1277, 675}, f, work);  // moved left and up as far as needed
  EXPECT_EQ(at.x, 1366 - 1279);
  EXPECT_EQ(at.y, 0);
  at = app::keep_inside({-30, -5}, {2000, 900}, f, work);  // larger than the area: its corner
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  at = app::keep_inside({10, 10}, {100, 100}, f, {50, 30, 500, 500});  // a panel at the left and top
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(at.y, 30);
}

TEST(Layout, TheFrameComesFromTheExtentsTheWindowManagerPublishes) {
  // openbox: 1, 1, 20, 5 (left, right, top, bottom), under a 32-pixel menu bar.
  const Frame f = app::frame_from({1, 1, 20, 5}, 32);
  EXPECT_EQ(f.left, 1);
  EXPECT_EQ(f.right, 1);
  EXPECT_EQ(f.top, 52);
  EXPECT_EQ(f.bottom, 5);
  // 1366 x 768 with a 40-pixel taskbar: the window's foot ends at the taskbar, not 4 pixels into it.
  const tk::ScreenBox work{0, 0, 1366, 728};
  const Size room = app::room_in(work, f);
  EXPECT_EQ(room, (Size{1364, 671}));
  EXPECT_EQ(work.height, f.top + room.height + f.bottom);
  EXPECT_EQ(app::frame_from({-3, 0, 0, 0}, -1).left, 0);  // nothing negative
}

TEST(Layout, TheContentPaneIsWholeAndTheSharedCellTakesTheRestOrBothScroll) {
  // The content pane 514 high in mode expert, the shared cell's content 478,
  // the shared cell at least 80, a scrolling content pane at least 120.
  struct Case {
    int available, content, shared;
    app::Split expected;
    const char* what;
  } cases[] = {
      {1100, 514, 478, {514, 478}, "all of both"},
      {671, 514, 478, {514, 157}, "the content pane whole, the rest to the shared cell"},
      {594, 514, 478, {514, 80}, "just the least of the shared cell"},
      {543, 514, 478, {463, 80}, "lower: the content pane scrolls too (1024 x 600, 800 x 600)"},
      {503, 514, 478, {423, 80}, "1024 x 600 with a 40-pixel taskbar"},
      {150, 514, 478, {120, 80}, "never less than a little of each"},
      {560, 514, 50, {510, 50}, "a shared cell lower than its least keeps its content whole"},
      {540, 514, 20, {514, 20}, "the shared cell's content lower than its least"},
      {300, 100, 400, {100, 200}, "a low content pane"},
  };
  for (const auto& c : cases) {
    const app::Split got = app::split_height(c.available, c.content, c.shared, 80, 120);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.content << " + " << got.shared;
    // Rows never lie on top of each other: the two never ask for more than there is, where there is room.
    if (c.available >= 200) {
      EXPECT_LE(got.content + got.shared, c.available) << c.what;
    }
  }
}

TEST(Layout, TheLeastSizeKeepsTheContentPaneWholeWithinTheRoom) {
  // Expert mode: the content pane 437 wide and 514 high, two views of at least 120.
  EXPECT_EQ(app::least_size({1364, 671}, 677, 450, 514, 478, 80), (Size{677, 594}));
  EXPECT_EQ(app::least_size({1364, 671}, 677, 915, 514, 478, 80), (Size{915, 594}));  // a wide panel shown
  EXPECT_EQ(app::least_size({798, 543}, 677, 915, 514, 478, 80), (Size{798, 543}));   // 800 x 600: the room
  EXPECT_EQ(app::least_size({1364, 671}, 677, 450, 514, 30, 80), (Size{677, 544}));
}

TEST(Layout, ASizeOtherThanTheLastOneAskedForIsTheUsers) {
  EXPECT_FALSE(app::size_from_user({1277, 675}, {1277, 675}));
  EXPECT_TRUE(app::size_from_user({1366, 709}, {1277, 675}));
  EXPECT_FALSE(app::size_from_user({841, 329}, {0, 0}));  // before the host asked for any
}

}  // namespace
