// A GoogleTest fixture for GUI tests. The one interpreter of the process is
// created in the first test that needs it (never while the test binary only
// lists its tests), and every test leaves the root window empty.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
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

// Answers Tk's own open-file dialog as a user does, once it is on the screen:
// notes the names it lists (sorted) in `listed`, types `name` into its file
// entry (xdotool, which must be installed) and presses Return. Made right
// before the code that opens the dialog; it watches for about twenty seconds
// at most, and no longer than it lives.
class FileDialogAnswer {
 public:
  FileDialogAnswer(const std::string& name, std::vector<std::string>& listed)
      : look_(std::make_shared<std::function<void(int)>>()) {
    std::weak_ptr<std::function<void(int)>> again = look_;
    *look_ = [&listed, name, again](int triesLeft) {
      const std::string dialog = ".__tk_filedialog", icons = dialog + ".contents.icons";
      const bool up = tk::call("winfo", "exists", dialog) == "1" && tk::call("winfo", "viewable", dialog) == "1" &&
                      tk::call("info", "commands", icons) != "" && tk::call(icons, "index", "end") != "0";
      if (!up) {
        if (triesLeft > 0) tk::after(20, [again, triesLeft] {
            if (auto fn = again.lock()) (*fn)(triesLeft - 1);
          });
        return;
      }
      const int n = std::stoi(tk::call(icons, "index", "end"));
      for (int i = 0; i < n; ++i) listed.push_back(tk::call(icons, "get", std::to_string(i)));
      std::sort(listed.begin(), listed.end());
      // The entry may propose a name: the user's typing replaces it.
      const std::string entry = dialog + ".contents.f2.ent";
      tk::call(entry, "delete", "0", "end");
      tk::call("focus", "-force", entry);
      tk::update();
      const std::string typed = "xdotool type --delay 10 '" + name + "' && xdotool key Return";
      EXPECT_EQ(std::system(typed.c_str()), 0) << typed;
    };
    tk::after(20, [again] {
      if (auto fn = again.lock()) (*fn)(1000);
    });
  }

 private:
  std::shared_ptr<std::function<void(int)>> look_;
};

}  // namespace tk::testing
