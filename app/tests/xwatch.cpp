/*
 * Records the create, configure and map events of the root's children on an X connection of its
 * own, and replays them to tell which sizes one frame had. The constructor selects the events, so
 * it must run before the window is mapped. Each query drains the queue into a history that is kept
 * between calls, then finds the client's frame and goes through that frame's events in order.
 */
#include "xwatch.h"

#include <X11/Xlib.h>

namespace app_test {

struct FrameWatch::Impl {
  Display* display = nullptr;
  Window root = 0;
  struct Event {
    int type;
    Window window;
    int width, height;
  };
  std::vector<Event> events;

  void drain() {
    // The round trip brings in the events the server has already sent; 0 keeps them queued, and
    // XPending keeps XNextEvent from blocking.
    XSync(display, 0);
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == CreateNotify)
        events.push_back({e.type, e.xcreatewindow.window, e.xcreatewindow.width, e.xcreatewindow.height});
      else if (e.type == ConfigureNotify)
        events.push_back({e.type, e.xconfigure.window, e.xconfigure.width, e.xconfigure.height});
      else if (e.type == MapNotify)
        events.push_back({e.type, e.xmap.window, 0, 0});
    }
  }

  // The ancestor of the window that is a child of the root: the frame.
  Window frame_of(Window w) const {
    for (int depth = 0; depth < 20; ++depth) {
      Window r = 0, parent = 0, *children = nullptr;
      unsigned int n = 0;
      if (XQueryTree(display, w, &r, &parent, &children, &n) == 0) return 0;
      if (children) XFree(children);
      if (parent == root || parent == 0) return w;
      w = parent;
    }
    return 0;
  }
};

FrameWatch::FrameWatch(const std::string& display) : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(display.c_str());
  if (!impl_->display) return;
  impl_->root = DefaultRootWindow(impl_->display);
  XSelectInput(impl_->display, impl_->root, SubstructureNotifyMask);
  // Puts the selection into effect on the server before the caller goes on to create windows over
  // another connection.
  XSync(impl_->display, 0);
}

FrameWatch::~FrameWatch() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool FrameWatch::watching() const { return impl_->display != nullptr; }

std::vector<std::pair<int, int>> FrameWatch::sizes_since_map(unsigned long client) {
  std::vector<std::pair<int, int>> out;
  if (!impl_->display) return out;
  impl_->drain();
  const Window frame = impl_->frame_of(static_cast<Window>(client));
  if (frame == 0) return out;
  std::pair<int, int> size{0, 0};
  bool mapped = false;
  for (const auto& e : impl_->events) {
    if (e.window != frame) continue;
    if (e.type == MapNotify && !mapped) {
      mapped = true;
      out.push_back(size);
    } else if (e.type == CreateNotify || e.type == ConfigureNotify) {
      size = {e.width, e.height};
      // Moves send ConfigureNotify too, so an unchanged size is skipped: created 200x100, mapped,
      // moved, then resized to 300x100 gives two entries.
      if (mapped && out.back() != size) out.push_back(size);
    }
  }
  return out;
}

}  // namespace app_test
