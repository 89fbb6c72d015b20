// A GoogleTest fixture for GUI tests. The one interpreter of the process is
// created in the first test that needs it (never while the test binary only
// lists its tests), and every test leaves the root window empty.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/tk.h"

namespace tk::testing {

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::interp();
    tk::root()->geometry("400x300+0+0");
    tk::set_background_error_handler([this](const std::string& msg, const std::string&) {
      background_errors.push_back(msg);
    });
    tk::update();
  }
  void TearDown() override {
    for (auto& child : tk::root()->winfo_children()) {
      try {
        tk::callv({"destroy", child});
      } catch (...) {
      }
    }
    try {
      tk::callv({"grab", "release", "."});
      tk::update();
    } catch (...) {
    }
    tk::set_background_error_handler(nullptr);
    tk::detail::release_graveyard();
  }

  // Runs the event loop until cond holds or about two seconds have passed.
  template <class F>
  bool wait_for(F cond) {
    for (int i = 0; i < 400 && !cond(); ++i) {
      bool fired = false;
      tk::TimerId t = tk::after(5, [&] { fired = true; });
      while (!fired && !cond()) tk::do_one_event(true);
      tk::after_cancel(t);
    }
    return cond();
  }

  // Presses a key in w as the user would: focus first (Tk sends keys to the focus).
  static void key(tk::Widget& w, const std::string& sequence) {
    w.focus_force();
    tk::update();
    w.event_generate(sequence);
  }

  std::vector<std::string> background_errors;
};

}  // namespace tk::testing
