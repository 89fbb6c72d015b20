#include "xwm.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace app_test {

std::vector<long> root_property(const std::string& display, const std::string& name) {
  std::vector<long> out;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return out;
  Atom prop = XInternAtom(d, name.c_str(), 1);
  if (prop != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 1024, 0, AnyPropertyType, &type, &format, &n, &after,
                           &data) == 0 &&
        format == 32 && data) {
      const long* v = reinterpret_cast<const long*>(data);
      out.assign(v, v + n);
    }
    if (data) XFree(data);
  }
  XCloseDisplay(d);
  return out;
}

bool request_maximize(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.format = 32;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", 0);
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", 0));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", 0));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(d, DefaultRootWindow(d), 0, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return true;
}

}  // namespace app_test
