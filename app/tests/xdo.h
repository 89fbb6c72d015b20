// Real X input for the main-window tests: xdotool, with the event loop
// running while it sends, so the input reaches the window meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tk/tk.h"

extern char** environ;

namespace app_test {

// Runs xdotool with the words and lets the event loop run until it ends.
inline void xdo(std::vector<std::string> words) {
  words.insert(words.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    tk::update();
    usleep(2000);
  }
  tk::update();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A click of mouse button 1 in the middle of the widget.
inline void click(const tk::Widget& w) {
  tk::update();
  xdo({"mousemove", std::to_string(w.winfo_rootx() + w.winfo_width() / 2),
       std::to_string(w.winfo_rooty() + w.winfo_height() / 2), "click", "1"});
}

}  // namespace app_test
