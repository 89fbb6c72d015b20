#include "wmclose.h"

#include <X11/Xlib.h>

namespace app_test {

bool send_wm_delete_window(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.format = 32;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", 0);
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", 0));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, 0, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return true;
}

}  // namespace app_test
