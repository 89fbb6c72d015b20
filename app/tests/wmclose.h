// A window manager's close request, as the tests send it: an X ClientMessage
// "WM_PROTOCOLS" with the data "WM_DELETE_WINDOW" to a toplevel. In a file
// of its own, since Xlib's headers define None, True, False, Bool, Status.
#pragma once

#include <string>

namespace app_test {

// Sends the request to the window (an X window id) on the display named in
// $DISPLAY; false when the display cannot be opened.
bool send_wm_delete_window(unsigned long window);

}  // namespace app_test
