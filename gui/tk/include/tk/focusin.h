// The keyboard focus as the X server moves it into this application, before
// any binding runs. Tk hands no <FocusIn> to a window that a grab holds away
// from events, so a modal dialog cannot see the window manager give the
// keyboard to the window behind it (a click there, its title bar, Alt+Tab).
// In a file of its own, away from Tk's X11 macros.
#pragma once

#include <cstdint>
#include <functional>

namespace tk {

using FocusWatchId = std::uint64_t;

// Calls fn whenever the X server gives the keyboard focus to a window of
// this application, until unwatch_focus_in(id). fn runs inside Tk's event
// handling, before Tk's own focus bookkeeping: it should only schedule work
// (a timer), and what it throws is dropped.
FocusWatchId watch_focus_in(std::function<void()> fn);
void unwatch_focus_in(FocusWatchId id);

}  // namespace tk
