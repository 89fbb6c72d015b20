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

// The shared cell's height in a window whose content is `available` high
// when everything else asks for `others`: all its content where that fits;
// else what is left, but at least `least` (or its content, if lower).
int shared_cell_height(int content, int available, int others, int least);

// Whether a size the window shows (after a configure) is one the user gave
// it: any size other than the one the host asked for last.
bool size_from_user(Size shown, Size asked);

}  // namespace app
