// Real X input for the main-window tests: xdotool, with the event loop
// running while it sends, so the input reaches the window meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/child.h"
#include "tk/tk.h"

namespace app_test {

// Runs xdotool with the words and lets the event loop run until it ends
// (at most a minute: then it is ended and the test fails).
inline void xdo(std::vector<std::string> words) {
  words.insert(words.begin(), "xdotool");
  testkit::Child x(words);
  ASSERT_TRUE(x.started()) << "xdotool: " << std::strerror(x.start_error());
  const auto status = x.wait(std::chrono::seconds(60), [] { tk::update(); });
  ASSERT_TRUE(status) << "xdotool did not end";
  ASSERT_EQ(*status, 0);
}

// A click of mouse button 1 in the middle of the widget.
inline void click(const tk::Widget& w) {
  tk::update();
  xdo({"mousemove", std::to_string(w.winfo_rootx() + w.winfo_width() / 2),
       std::to_string(w.winfo_rooty() + w.winfo_height() / 2), "click", "1"});
}

}  // namespace app_test
