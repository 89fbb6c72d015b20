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

}  // namespace tk
