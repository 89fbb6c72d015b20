// The window manager's frames as the X server reports them: the sizes a
// frame had from the moment it was mapped. In a file of its own, since
// Xlib's headers define None, True, False, Bool and Status.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app_test {

class FrameWatch {
 public:
  // Watches the root window of the display from now on.
  explicit FrameWatch(const std::string& display);
  ~FrameWatch();
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;
  bool watching() const;

  // The sizes (width, height) of the frame around the client window, the
  // first one being its size when it was first mapped; a later entry for
  // every change of size since. Empty when no mapping was seen.
  std::vector<std::pair<int, int>> sizes_since_map(unsigned long client);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app_test
