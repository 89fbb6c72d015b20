/*
 * Asks an X11 window manager, through properties on the root window and on the managed window, how
 * thick the frame around the main window is and which part of the screen is free for windows. The
 * public functions need a started interpreter with a main window and return nullopt without one.
 * frame_extents reads once what is already set, request_frame_extents can also send a request and
 * poll for the answer, and work_area picks the rectangle of the current desktop.
 */
#include "tk/workarea.h"

#include "tk/core.h"

#include <chrono>
#include <thread>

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
  // Xlib returns 0 for success here. The length 1024 counts 32-bit items, so a longer property is
  // cut there.
  if (XGetWindowProperty(d, root, prop, 0, 1024, 0, XA_CARDINAL, &type, &format, &n, &after, &data) == 0 &&
      type == XA_CARDINAL && format == 32 && data) {
    // Format 32 arrives as an array of long, whatever the size of long.
    const long* v = reinterpret_cast<const long*>(data);
    out.assign(v, v + n);
  }
  // Freed outside the type check, because Xlib also allocates a buffer for a property of another
  // type or format.
  if (data) XFree(data);
  return out;
}

// The window the window manager manages for the main window: Tk's wrapper
// around it (which also holds the menu bar), or the window itself.
Window managed_window(Display* d, Tk_Window main) {
  // Tk creates X windows lazily; before this call Tk_WindowId could still be None.
  Tk_MakeWindowExist(main);
  Window self = Tk_WindowId(main), root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  // XQueryTree reports failure with 0, the opposite of XGetWindowProperty.
  if (XQueryTree(d, self, &root, &parent, &children, &n) == 0) return self;
  if (children) XFree(children);
  return parent != 0 && parent != root ? parent : self;
}

// Takes the four numbers in the order the property holds them: left, right, top, bottom. Absent,
// of another type or not exactly four long gives nullopt.
std::optional<FrameEdges> edges_of(Display* d, Window w) {
  Atom prop = XInternAtom(d, "_NET_FRAME_EXTENTS", 1);
  if (prop == 0) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<FrameEdges> out;
  if (XGetWindowProperty(d, w, prop, 0, 4, 0, XA_CARDINAL, &type, &format, &n, &after, &data) == 0 &&
      type == XA_CARDINAL && format == 32 && n == 4 && data) {
    const long* v = reinterpret_cast<const long*>(data);
    out = FrameEdges{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  }
  if (data) XFree(data);
  return out;
}

// Looks for name among the atoms the window manager lists in _NET_SUPPORTED. An atom that does not
// exist yet cannot be in that list, so the lookup ends early.
bool supported(Display* d, Window root, const char* name) {
  Atom wanted = XInternAtom(d, name, 1);
  if (wanted == 0) return false;
  Atom prop = XInternAtom(d, "_NET_SUPPORTED", 1);
  if (prop == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, root, prop, 0, 4096, 0, XA_ATOM, &type, &format, &n, &after, &data) == 0 &&
      type == XA_ATOM && format == 32 && data) {
    const long* v = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < n && !found; ++i) found = static_cast<Atom>(v[i]) == wanted;
  }
  if (data) XFree(data);
  return found;
}

Tk_Window main_window() { return started() ? Tk_MainWindow(interp()) : nullptr; }

}  // namespace

std::optional<FrameEdges> frame_extents() {
  Tk_Window main = main_window();
  if (!main) return std::nullopt;
  Display* d = Tk_Display(main);
  return edges_of(d, managed_window(d, main));
}

// Blocks the calling thread for about ms milliseconds at most. The loop asks the X server
// directly, so no Tk events are handled meanwhile.
std::optional<FrameEdges> request_frame_extents(int ms) {
  Tk_Window main = main_window();
  if (!main) return std::nullopt;
  Display* d = Tk_Display(main);
  Window root = RootWindow(d, Tk_ScreenNumber(main));
  if (!supported(d, root, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
  const Window w = managed_window(d, main);
  if (auto known = edges_of(d, w)) return known;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", 0);
  e.xclient.format = 32;
  // Window managers listen on the root window with these two masks, so the message goes there
  // while its window field names w.
  XSendEvent(d, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
  // The answer is a property the window manager sets on the window.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Reading before the deadline test lets an answer that came during the last sleep count, and
    // gives at least one read when ms is 0.
    if (auto edges = edges_of(d, w)) return edges;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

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
  // Each desktop owns four numbers, and an index counts only if its whole group is there. With 8
  // numbers, desktop 1 needs (1 + 1) * 4 = 8 and is taken; desktop 2 needs 12, so desktop 0 is
  // used.
  if (!current.empty() && current[0] >= 0 && (static_cast<size_t>(current[0]) + 1) * 4 <= area.size())
    desk = static_cast<size_t>(current[0]);
  ScreenBox b{static_cast<int>(area[desk * 4]), static_cast<int>(area[desk * 4 + 1]),
              static_cast<int>(area[desk * 4 + 2]), static_cast<int>(area[desk * 4 + 3])};
  if (b.width <= 0 || b.height <= 0) return std::nullopt;
  return b;
}

}  // namespace tk
