#include "tk/focusin.h"

#include <map>
#include <vector>

#include <tk.h>

namespace tk {

namespace {

struct Watchers {
  std::map<FocusWatchId, std::function<void()>> fns;
  FocusWatchId next = 0;
  bool installed = false;
};

Watchers& watchers() {
  static auto* w = new Watchers;  // never destroyed: Tk may outlive statics
  return *w;
}

int on_event(ClientData, XEvent* ev) {
  // Only windows of this application select focus events on Tk's display.
  // NotifyPointer: the focus is on the root and the pointer merely over us;
  // NotifyGrab: a keyboard grab began, nobody gave us the keys.
  if (ev->type != FocusIn || ev->xfocus.detail == NotifyPointer || ev->xfocus.mode == NotifyGrab) return 0;
  // A copy: a watcher may end its own watch, or another one.
  std::vector<std::function<void()>> fns;
  for (auto& [id, fn] : watchers().fns) fns.push_back(fn);
  for (auto& fn : fns) {
    try {
      fn();
    } catch (...) {
    }
  }
  return 0;  // the event goes on to Tk
}

}  // namespace

FocusWatchId watch_focus_in(std::function<void()> fn) {
  Watchers& w = watchers();
  if (!w.installed) Tk_CreateGenericHandler(on_event, nullptr);
  w.installed = true;
  w.fns[++w.next] = std::move(fn);
  return w.next;
}

void unwatch_focus_in(FocusWatchId id) {
  Watchers& w = watchers();
  w.fns.erase(id);
  if (w.fns.empty() && w.installed) {
    Tk_DeleteGenericHandler(on_event, nullptr);
    w.installed = false;
  }
}

}  // namespace tk
