/*
 * Reads root window properties over a short-lived connection of its own, and hands maximize
 * requests to send_client_message.
 */
#include "xwm.h"

#include "wmclose.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace app_test {

std::vector<long> root_property(const std::string& display, const std::string& name) {
  std::vector<long> out;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return out;
  // The 1 means only if it exists: an unknown name gives 0 here instead of creating the atom on
  // the server.
  Atom prop = XInternAtom(d, name.c_str(), 1);
  if (prop != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 1024, 0, AnyPropertyType, &type, &format, &n, &after,
                           &data) == 0 &&
        format == 32 && data) {
      // Xlib hands out format 32 items as longs, even where a long has 64 bits; the 1024 above
      // caps the result at that many values.
      const long* v = reinterpret_cast<const long*>(data);
      out.assign(v, v + n);
    }
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return out;
}

bool request_maximize(const std::string& display, unsigned long window) {
  return send_client_message(display, 0, window, "_NET_WM_STATE",
                             {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
                             SubstructureRedirectMask | SubstructureNotifyMask);
}

}  // namespace app_test
