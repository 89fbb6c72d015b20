// Key releases as the X server reports them, before any binding runs: a
// widget binding that answers "break" (the content entry's key handler does)
// keeps the event from the "all" tag, and a held-key flag set there would
// stay set. In a file of its own, away from Tk's X11 macros.
#pragma once

#include <functional>
#include <string>

namespace tk {

// Calls fn with the key's symbol name ("space", "Shift_L", "Alt_L", ...) for
// every key release of the application, until unwatch_key_releases.
void watch_key_releases(std::function<void(const std::string& keysym)> fn);
void unwatch_key_releases();

}  // namespace tk
