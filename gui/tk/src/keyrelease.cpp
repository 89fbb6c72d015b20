#include "tk/keyrelease.h"

#include <tk.h>

namespace tk {

namespace {

std::function<void(const std::string&)>& watcher() {
  static auto* fn = new std::function<void(const std::string&)>;  // never destroyed: Tk may outlive statics
  return *fn;
}

int on_event(ClientData, XEvent* ev) {
  if (ev->type == KeyRelease && watcher()) {
    // Index 0: the symbol without Shift, as the held-key tests name it.
    const char* name = XKeysymToString(XLookupKeysym(&ev->xkey, 0));
    if (name) watcher()(name);
  }
  return 0;  // the event goes on to its bindings
}

bool installed = false;

}  // namespace

void watch_key_releases(std::function<void(const std::string& keysym)> fn) {
  watcher() = std::move(fn);
  if (!installed) Tk_CreateGenericHandler(on_event, nullptr);
  installed = true;
}

void unwatch_key_releases() {
  if (installed) Tk_DeleteGenericHandler(on_event, nullptr);
  installed = false;
  watcher() = nullptr;
}

}  // namespace tk
