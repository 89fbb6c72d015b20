// What a window manager does and publishes, as the desktop tests ask it of
// the X server. In a file of its own, since Xlib's headers define None,
// True, False, Bool and Status.
#pragma once

#include <string>
#include <vector>

namespace app_test {

// A CARDINAL or WINDOW property of the root window of the display named
// `display` ("" for none or when it cannot be opened).
std::vector<long> root_property(const std::string& display, const std::string& name);

// Asks the window manager to maximize the client window (both directions),
// as a pager or a title-bar button does: a _NET_WM_STATE client message.
bool request_maximize(const std::string& display, unsigned long window);

}  // namespace app_test
