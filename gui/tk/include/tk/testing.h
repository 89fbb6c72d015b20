// A GoogleTest fixture for GUI tests. The one interpreter of the process is
// created in the first test that needs it (never while the test binary only
// lists its tests), and every test leaves the root window empty.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testkit/command.h"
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
    cancel_answers();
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

  // Runs the event loop until cond holds or `limit` has passed. The limit is
  // generous: CI runs on a machine under heavy load, and a condition that
  // holds ends the wait at once.
  template <class F>
  bool wait_for(F cond, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond() && std::chrono::steady_clock::now() < end) {
      bool fired = false;
      tk::TimerId t = tk::after(5, [&] { fired = true; });
      while (!fired && !cond()) tk::do_one_event(true);
      tk::after_cancel(t);
    }
    return cond();
  }

  // A dialog answered as a user answers it: once a toplevel of the root
  // window (not a menu) is shown and `ready` holds for it, `answer` runs with
  // its path from the event loop (inside the dialog's own wait). Should the
  // dialog still be shown `limit` later (the input went astray), it is
  // destroyed, which ends its wait: the test fails instead of waiting for
  // ever. The flag returned tells whether that happened.
  std::shared_ptr<bool> answer_dialog(std::function<void(const std::string&)> answer,
                                      std::function<bool(const std::string&)> ready = {},
                                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    auto st = std::make_shared<DialogAnswer>();
    st->end = std::chrono::steady_clock::now() + limit;
    st->answer = std::move(answer);
    st->ready = std::move(ready);
    answers_.push_back(st);
    watch(st);
    return st->timedOut;
  }
  // The path of a toplevel of the root window that is shown, other than a
  // menu; "" when there is none.
  static std::string shown_dialog() {
    for (auto& w : tk::root()->winfo_children())
      if (tk::callv({"winfo", "toplevel", w}).str() == w && tk::callv({"winfo", "class", w}).str() != "Menu" &&
          tk::callv({"winfo", "viewable", w}).str() == "1")
        return w;
    return "";
  }

  // Presses a key in w as the user would: focus first (Tk sends keys to the focus).
  static void key(tk::Widget& w, const std::string& sequence) {
    w.focus_force();
    tk::update();
    w.event_generate(sequence);
  }

  std::vector<std::string> background_errors;

 private:
  struct DialogAnswer {
    std::chrono::steady_clock::time_point end;
    std::function<void(const std::string&)> answer;
    std::function<bool(const std::string&)> ready;
    std::string dialog;  // once answered
    std::shared_ptr<bool> timedOut = std::make_shared<bool>(false);
    tk::TimerId timer{};
    bool pending = false;
  };
  static void watch(const std::shared_ptr<DialogAnswer>& st) {
    st->pending = true;
    st->timer = tk::after(20, [st] {
      st->pending = false;
      if (st->dialog.empty()) {
        const std::string d = shown_dialog();
        if (!d.empty() && (!st->ready || st->ready(d))) {
          st->dialog = d;
          st->answer(d);
        }
      } else if (tk::callv({"winfo", "exists", st->dialog}).str() != "1" ||
                 tk::callv({"winfo", "viewable", st->dialog}).str() != "1") {
        return;  // answered and closed
      }
      if (std::chrono::steady_clock::now() >= st->end) {
        const std::string d = st->dialog.empty() ? shown_dialog() : st->dialog;
        if (!d.empty()) {
          *st->timedOut = true;
          tk::callv({"destroy", d});
        }
        return;
      }
      watch(st);
    });
  }
  void cancel_answers() {
    for (auto& st : answers_)
      if (st->pending) tk::after_cancel(st->timer);
    answers_.clear();
  }
  std::vector<std::shared_ptr<DialogAnswer>> answers_;
};

// Answers Tk's own open-file dialog as a user does, once it is on the screen:
// notes the names it lists (sorted) in `listed`, types `name` into its file
// entry (xdotool, which must be installed) and presses Return. Made right
// before the code that opens the dialog; it watches for a minute at most,
// and no longer than it lives. Should the dialog still be shown then (the
// keys went astray), it is destroyed, which ends the dialog's wait, and the
// test fails instead of waiting for ever.
class FileDialogAnswer {
 public:
  FileDialogAnswer(const std::string& name, std::vector<std::string>& listed)
      : look_(std::make_shared<std::function<void()>>()) {
    std::weak_ptr<std::function<void()>> again = look_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto answered = std::make_shared<bool>(false);
    *look_ = [&listed, name, again, end, answered] {
      const std::string dialog = ".__tk_filedialog", icons = dialog + ".contents.icons";
      const bool shown = tk::call("winfo", "exists", dialog) == "1" && tk::call("winfo", "viewable", dialog) == "1";
      const bool up = shown && tk::call("info", "commands", icons) != "" && tk::call(icons, "index", "end") != "0";
      if (*answered && !shown) return;  // answered and closed
      if (std::chrono::steady_clock::now() >= end) {
        if (shown) {
          ADD_FAILURE() << "the file dialog was still open after a minute";
          tk::call("destroy", dialog);
        }
        return;
      }
      if (up && !*answered) {
        *answered = true;
        const int n = std::stoi(tk::call(icons, "index", "end"));
        for (int i = 0; i < n; ++i) listed.push_back(tk::call(icons, "get", std::to_string(i)));
        std::sort(listed.begin(), listed.end());
        // The entry may propose a name: the user's typing replaces it.
        const std::string entry = dialog + ".contents.f2.ent";
        tk::call(entry, "delete", "0", "end");
        tk::call("focus", "-force", entry);
        tk::update();
        const std::string typed = "xdotool type --delay 10 '" + name + "' && xdotool key Return";
        EXPECT_EQ(testkit::shell(typed), 0) << typed;
      }
      tk::after(20, [again] {
        if (auto fn = again.lock()) (*fn)();
      });
    };
    tk::after(20, [again] {
      if (auto fn = again.lock()) (*fn)();
    });
  }

 private:
  std::shared_ptr<std::function<void()>> look_;
};

}  // namespace tk::testing
