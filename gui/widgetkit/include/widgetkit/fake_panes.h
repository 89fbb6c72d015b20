// Recording stand-ins of the pane interfaces, for tests of one pane without
// the others: each counts its calls and keeps their arguments; nothing draws.
// Register them as the real ones are (widgetkit::register_pane, state().guiMain).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "widgetkit/panes.h"

namespace widgetkit::fakes {

// Getters answer from public fields that a test sets beforehand, and operations change fields of
// the same object, so a test drives one real pane and then reads what reached its partners. No
// fake calls another: a generation request on ContentPane starts no worker and greys no view. The
// shared state touched here is widgetkit's state(), which ContentPane::publish fills with the four
// status hooks; it has to run before code under test uses those hooks, since an unset hook throws
// AttributeError.
struct GuiMain : IGuiMain {
  bool alt = false, shift = false, space = false, pressed = false;
  int resized = 0, blocks = 0, unblocks = 0;
  bool altKey() const override { return alt; }
  bool shiftKey() const override { return shift; }
  bool spaceKey() const override { return space; }
  bool mouse_pressed() const override { return pressed; }
  void resize_root() override { ++resized; }
  void block() override { ++blocks; }
  void unblock() override { ++unblocks; }
};

struct BackgroundThread : IBackgroundThread {
  int worker1 = 0, worker2 = 0;
  // Changed by the test alone: start_worker2 only counts, so a busy worker has to be set up by
  // hand.
  bool running = false;
  void start_worker1() override { ++worker1; }
  void start_worker2() override { ++worker2; }
  bool worker2running() const override { return running; }
};

struct ContentPane : IContentPane {
  int appconf_calls = 0, gui_calls = 0, generate_calls = 0, generateQr_calls = 0, initial_updates = 0;
  std::vector<bool> preserveInfoCheck;  // of each update_appconf
  std::vector<bool> warnMaskPattern;    // of each generate_event
  bool warn = false;
  std::string status, color;
  std::vector<std::string> errors;  // shown error texts
  int working = 0, ok = 0;
  // Latch for set_status_error: while true, further errors are dropped.
  bool error = false;
  std::string entry_state = "normal";

  // Does not go on to update_gui, so gui_calls counts direct calls only.
  tk::Result update_appconf(bool preserve = false) override {
    ++appconf_calls;
    preserveInfoCheck.push_back(preserve);
    return tk::Result::Break;
  }
  void update_gui() override { ++gui_calls; }
  tk::Result generate_event(const tk::Event* = nullptr, bool warnMask = false) override {
    ++generate_calls;
    warnMaskPattern.push_back(warnMask);
    return tk::Result::Break;
  }
  tk::Result generateQr() override {
    ++generateQr_calls;
    return tk::Result::Break;
  }
  // Ignores the first value and greys nothing, even when the two differ.
  tools::Value gray_check2(const tools::Value&, const tools::Value& value) override { return value; }
  void warn_mask_pattern(bool w) override { warn = w; }
  void initial_update() override { ++initial_updates; }
  tk::Result focus_data_entry(const tk::Event* = nullptr) override { return tk::Result::Continue; }
  void set_status_bar(const std::string& m, const std::string& c = "black") override {
    status = m;
    color = c;
  }
  void set_status_working(bool = true) override {
    ++working;
    error = false;
    set_status_bar("");
  }
  void set_status_error(const std::string& m = "Error") override {
    // The first error stays until set_status_working or set_status_ok clears the latch: errors
    // "A", "B", then ok, then "C" leave errors as {"A", "C"}.
    if (error) return;
    error = true;
    errors.push_back(m);
    set_status_bar(m, "red");
  }
  void set_status_ok() override {
    ++ok;
    error = false;
    set_status_bar(" done");
  }
  std::shared_ptr<Entry> entryQrData() const override { return nullptr; }
  void set_entry_state(const std::string& s) override { entry_state = s; }
  std::shared_ptr<LabelInfo> labelInfoCheck() const override { return nullptr; }

  // Publishes the status operations as the real pane does.
  static void publish(const std::shared_ptr<ContentPane>& p) {
    State& s = state();
    s.set_status_working.set([p](bool grab) { p->set_status_working(grab); });
    s.set_status_bar.set([p](const std::string& m, const std::string& c) { p->set_status_bar(m, c); });
    s.set_status_error.set([p](const std::string& m) { p->set_status_error(m); });
    s.set_status_ok.set([p] { p->set_status_ok(); });
  }
};

struct ViewPane : IViewPane {
  std::vector<PicturePtr> shown;  // every picture set_image received
  PicturePtr picture, stored;
  bool greyed = false;
  int gray_outs = 0, displays = 0;
  void set_image(std::optional<PicturePtr> p = std::nullopt, std::optional<bool> g = std::nullopt,
                 bool = false) override {
    // An absent picture keeps the current one; a present but null pointer replaces it and is
    // recorded in shown.
    if (p) {
      picture = *p;
      shown.push_back(*p);
    }
    if (g) greyed = *g;
    display_gui();
  }
  void gray_out() override {
    ++gray_outs;
    // The call is counted even with no picture, but greyed then stays as it was.
    if (picture) greyed = true;
  }
  bool grayedOut() const override { return greyed; }
  void display_gui() override { ++displays; }
  void manage_from_background(PicturePtr p) override { stored = std::move(p); }
  void manage_after_background() override {
    // A second call in a row shows nothing, because the stored picture is dropped after the first.
    if (stored) set_image(stored, false);
    stored = nullptr;
  }
};

struct StylePane : IStylePane {
  std::vector<bool> appconf_calls, gui_calls;  // preserveInfoCheck of each call
  int checks = 0;
  void update_appconf(bool preserve = false) override {
    appconf_calls.push_back(preserve);
    // One call adds to both lists: update_appconf(true), then update_gui() gives appconf_calls
    // {true} and gui_calls {true, false}.
    update_gui(preserve);
  }
  void update_gui(bool preserve = false) override { gui_calls.push_back(preserve); }
  void check() override { ++checks; }
  int shown_checks = 0;
  void check_shown() override { ++shown_checks; }
  // The halves: the job answers `report` (after `work`, on the thread that
  // runs it); show_check keeps what it is given.
  CheckReport report{"0/1 (0.0%)  Recognized.", "dark orange", nullptr};
  std::function<void(std::stop_token)> work;
  int jobs = 0;
  std::vector<CheckReport> shown_reports;
  CheckJob shown_check_job() override {
    ++jobs;
    // The job owns copies of report and work and does not refer to the pane, so it may outlive it;
    // fields changed after this point affect later jobs only. A stop request matters only to work;
    // the report is returned regardless.
    return [r = report, w = work](std::stop_token stop) {
      if (w) w(stop);
      return r;
    };
  }
  void show_check(const CheckReport& r) override {
    // Shared with check_shown; shown_reports.size() tells how many came through here.
    ++shown_checks;
    shown_reports.push_back(r);
  }
};

struct RecordPanel : IRecordPanel {
  bool shown = false;
  int toggles = 0, resets = 0, released = 0;
  // nullopt marks a call without a text, distinct from an empty text.
  std::vector<std::optional<std::string>> data;  // of each update_data
  void toggle() override {
    ++toggles;
    // Flips this panel only; a second fake panel keeps its own flag.
    shown = !shown;
  }
  bool visible() const override { return shown; }
  void update_data(std::optional<std::string> d = std::nullopt) override { data.push_back(std::move(d)); }
  void reset() override { ++resets; }
  void release_grabs() override { ++released; }
  bool onStack = false;  // a series run on the stack
  bool series_on_stack() const override { return onStack; }
};

}  // namespace widgetkit::fakes
