// The part of the screen a window manager leaves to windows (without its
// panels and taskbars), as it publishes it on the root window. In a file of
// its own, away from Tk's X11 macros.
#pragma once

#include <optional>

namespace tk {

struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// The root window's _NET_WORKAREA for the current desktop of the main
// window's screen; none without a window manager that publishes it.
std::optional<ScreenBox> work_area();

// What the window manager's frame adds on each side of the main window, as
// it publishes it on the window (_NET_FRAME_EXTENTS: left, right, top,
// bottom); none where it publishes none (yet).
struct FrameEdges {
  int left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const FrameEdges&, const FrameEdges&) = default;
};
std::optional<FrameEdges> frame_extents();

// For a main window not shown yet: asks the window manager for the extents
// its frame will have (_NET_REQUEST_FRAME_EXTENTS) and waits up to `ms`
// milliseconds for them. None where it offers no such request or does not
// answer in time.
std::optional<FrameEdges> request_frame_extents(int ms);

}  // namespace tk
