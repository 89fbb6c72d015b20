// A way for another thread to reach the Tk thread: notify() may be called
// from any thread, and the handler then runs on the Tk thread from the event
// loop, as a file event (an eventfd registered with Tcl's notifier). Only
// notify() is thread-safe; make, destroy and handle on the Tk thread.
#pragma once

#include <functional>

namespace tk {

class Wakeup {
 public:
  // fn runs once for any number of notify() calls made since it last ran.
  // An exception in it goes to the background-error handler.
  explicit Wakeup(std::function<void()> fn);
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  void notify() noexcept;

 private:
  static void on_readable(void* self, int mask);
  std::function<void()> fn_;
  int fd_ = -1;
};

}  // namespace tk
