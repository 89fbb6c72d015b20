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

TEST(Layout, TheSharedCellTakesWhatIsLeftButKeepsALittle) {
  EXPECT_EQ(app::shared_cell_height(400, 1000, 514, 80), 400);  // all of it fits
  EXPECT_EQ(app::shared_cell_height(400, 675, 514, 80), 161);   // the rest, and it scrolls
  EXPECT_EQ(app::shared_cell_height(400, 560, 514, 80), 80);    // never less than a little
  EXPECT_EQ(app::shared_cell_height(50, 560, 514, 80), 50);     // or its content, if lower
}

TEST(Layout, ASizeOtherThanTheLastOneAskedForIsTheUsers) {
  EXPECT_FALSE(app::size_from_user({1277, 675}, {1277, 675}));
  EXPECT_TRUE(app::size_from_user({1366, 709}, {1277, 675}));
  EXPECT_FALSE(app::size_from_user({841, 329}, {0, 0}));  // before the host asked for any
}

}  // namespace
