/*
 * Each call opens its own X connection, sends one client message and closes it; the close request
 * is a fixed case of the general sender.
 */
#include "wmclose.h"

#include <X11/Xlib.h>

namespace app_test {

bool send_client_message(const std::string& display, unsigned long target, unsigned long window,
                         const std::string& type, const std::vector<std::string>& atoms, long mask) {
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.format = 32;
  e.xclient.message_type = XInternAtom(d, type.c_str(), 0);
  // WM_PROTOCOLS carries the protocol and a time; _NET_WM_STATE an action
  // (1: add), up to two states and its source (1: an application).
  int i = 0;
  if (type == "_NET_WM_STATE") e.xclient.data.l[i++] = 1;
  // data.l holds five longs, so stopping at 4 keeps a slot for the time: WM_DELETE_WINDOW goes to
  // l[0], CurrentTime to l[1].
  for (const auto& a : atoms)
    if (i < 4) e.xclient.data.l[i++] = static_cast<long>(XInternAtom(d, a.c_str(), 0));
  if (type == "_NET_WM_STATE") e.xclient.data.l[3] = 1;
  else e.xclient.data.l[i] = CurrentTime;
  XSendEvent(d, target ? target : DefaultRootWindow(d), 0, mask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return true;
}

bool send_wm_delete_window(unsigned long window) {
  // With an empty mask the server delivers to the client that created the window, whatever events
  // it selected.
  return send_client_message("", window, window, "WM_PROTOCOLS", {"WM_DELETE_WINDOW"}, NoEventMask);
}

}  // namespace app_test
