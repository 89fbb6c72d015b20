// The arithmetic of the main window's size, apart from Tk: where the window
// may lie (the work area less the window manager's frame), which size it
// takes, and how much height the shared cell gets.
#pragma once

#include "tk/workarea.h"

namespace app {

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// What a window manager's frame adds around the window's content (the menu
// bar counts to the top).
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The largest content size whose frame fits in the work area.
Size room_in(const tk::ScreenBox& work, const Frame& frame);

// The size the window takes when the content asks for `requested`:
// a size the user chose is kept; otherwise the window grows to what the
// content asks for (never shrinks below its present size, so panes that
// close do not make it jump), and never beyond the room. `current` is
// {0, 0} before the window is first shown.
Size fit_window(Size current, Size requested, Size room, bool userSized);

// The left and top edge of the frame that keep a window of that content
// size inside the work area (moved as little as possible from x, y).
struct Position {
  int x = 0, y = 0;
};
Position keep_inside(Position frameAt, Size content, const Frame& frame, const tk::ScreenBox& work);

// The frame of a window manager that publishes its extents, with the menu
// bar (`menuBar` high) counted to the top.
Frame frame_from(const tk::FrameEdges& edges, int menuBar);

// How a window whose content is `available` high shares it out between the
// content pane (`content` high in whole) and the shared cell below it
// (`shared` high in whole): the content pane whole and the rest to the
// shared cell, which keeps at least `sharedLeast` (or its content, if
// lower); where that leaves too little, the content pane takes what is left
// (at least `contentLeast`) and scrolls as the shared cell does.
struct Split {
  int content = 0, shared = 0;
  friend bool operator==(const Split&, const Split&) = default;
};
Split split_height(int available, int content, int shared, int sharedLeast, int contentLeast);

// The least size of the window: as wide as the widest of `widths` and as
// high as the content pane whole with a little of the shared cell, but
// never beyond the room (where the room is lower, the content pane scrolls).
Size least_size(Size room, int contentWidth, int sharedWidth, int content, int shared, int sharedLeast);

// Whether a size the window shows (after a configure) is one the user gave
// it: any size other than the one the host asked for last.
bool size_from_user(Size shown, Size asked);

}  // namespace app
