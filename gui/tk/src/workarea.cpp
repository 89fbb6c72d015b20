#include "tk/workarea.h"

#include "tk/core.h"

#include <tk.h>
#include <X11/Xatom.h>

namespace tk {

namespace {

// The CARDINAL items of a root window property (empty when it is absent).
std::vector<long> cardinals(Display* d, Window root, const char* name) {
  std::vector<long> out;
  Atom prop = XInternAtom(d, name, 1);
  if (prop == 0) return out;  // no client ever named it: no window manager sets it
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, prop, 0, 1024, 0, XA_CARDINAL, &type, &format, &n, &after, &data) == 0 &&
      type == XA_CARDINAL && format == 32 && data) {
    // Format 32 arrives as an array of long, whatever the size of long.
    const long* v = reinterpret_cast<const long*>(data);
    out.assign(v, v + n);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

std::optional<ScreenBox> work_area() {
  if (!started()) return std::nullopt;
  Tk_Window main = Tk_MainWindow(interp());
  if (!main) return std::nullopt;
  Display* d = Tk_Display(main);
  Window root = RootWindow(d, Tk_ScreenNumber(main));
  const std::vector<long> area = cardinals(d, root, "_NET_WORKAREA");
  if (area.size() < 4) return std::nullopt;
  size_t desk = 0;
  const std::vector<long> current = cardinals(d, root, "_NET_CURRENT_DESKTOP");
  if (!current.empty() && current[0] >= 0 && (static_cast<size_t>(current[0]) + 1) * 4 <= area.size())
    desk = static_cast<size_t>(current[0]);
  ScreenBox b{static_cast<int>(area[desk * 4]), static_cast<int>(area[desk * 4 + 1]),
              static_cast<int>(area[desk * 4 + 2]), static_cast<int>(area[desk * 4 + 3])};
  if (b.width <= 0 || b.height <= 0) return std::nullopt;
  return b;
}

}  // namespace tk
