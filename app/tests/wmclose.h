// A window manager's close request, as the tests send it: an X ClientMessage
// "WM_PROTOCOLS" with the data "WM_DELETE_WINDOW" to a toplevel. In a file
// of its own, since Xlib's headers define None, True, False, Bool, Status.
#pragma once

#include <string>
#include <vector>

namespace app_test {

// Sends the request to the window (an X window id) on the display named in
// $DISPLAY; false when the display cannot be opened.
bool send_wm_delete_window(unsigned long window);

// A client message of `type` with the atoms named in `atoms` to `target`
// (0: the root window) about `window`, on `display` ("" for $DISPLAY), with
// the event mask given; false when the display cannot be opened.
bool send_client_message(const std::string& display, unsigned long target, unsigned long window,
                         const std::string& type, const std::vector<std::string>& atoms, long mask);

}  // namespace app_test
