// The host's main object with stand-ins of the panes: the worker job, the
// input block, key and button tracking, Return, background errors, closing.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/host.h"
#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "codedoc/worker.h"
#include "dialogbase/dialogbase.h"
#include "symbolcode/symbolcode.h"
#include "tk/testing.h"
#include "widgetkit/fake_panes.h"

namespace {

namespace wk = widgetkit;

struct FailingPane : wk::fakes::ContentPane {
  std::function<void()> fail;
  tk::Result generateQr() override {
    ++generateQr_calls;
    if (fail) fail();
    return tk::Result::Break;
  }
};

class HostTest : public tk::testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host = std::make_unique<app::Host>(tk::root());
    host->install();
    host->close = [this] { ++closed; };
    wk::register_pane<wk::IContentPane>(wk::roles::contentPane, pane);
    wk::fakes::ContentPane::publish(pane);
  }
  void TearDown() override {
    wk::State& s = wk::state();
    for (auto* g : {&s.contentPane, &s.viewPane, &s.editArea}) g->reset();
    host.reset();
    GuiTest::TearDown();
  }
  // Lets the event loop run for about ms milliseconds.
  void pump(int ms) {
    bool done = false;
    tk::after(ms, [&] { done = true; });
    while (!done) tk::do_one_event(true);
  }
  std::unique_ptr<app::Host> host;
  std::shared_ptr<FailingPane> pane = std::make_shared<FailingPane>();
  int closed = 0;
};

TEST_F(HostTest, RepeatedRequestsAreOneJobRunFromATimer) {
  int runs = 0;
  bool running_inside = false;
  host->generation = [&] {
    ++runs;
    running_inside = codedoc::worker2_running();
  };
  host->start_worker2();
  host->start_worker2();
  host->start_worker2();
  EXPECT_TRUE(host->worker2pending());
  tk::update_idletasks();  // an idle pass does not run it
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(wait_for([&] { return runs > 0; }));
  pump(30);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(running_inside);  // the document sees the job running
  EXPECT_FALSE(host->worker2running());
  EXPECT_FALSE(codedoc::worker2_running());
}

TEST_F(HostTest, TheJobRunsGenerateQrAndReportsItsError) {
  wk::state().busy();
  EXPECT_TRUE(host->busy());
  pane->fail = [] { throw tools::ValueError("Code is too big (pixels)."); };
  host->start_worker2();
  ASSERT_TRUE(wait_for([&] { return pane->generateQr_calls == 1 && !host->worker2running(); }));
  EXPECT_EQ(pane->errors, std::vector<std::string>{"Code is too big (pixels)."});
  EXPECT_EQ(pane->color, "red");
  EXPECT_FALSE(host->busy());  // not_busy ran
  // Too much data: the encoder's error carries no message; the status says
  // what it means, as the design options pane does.
  pane->error = false;
  pane->fail = [] { throw symbolcode::ExceptionCodeLengthOverflow(); };
  host->start_worker2();
  ASSERT_TRUE(wait_for([&] { return pane->generateQr_calls == 2 && !host->worker2running(); }));
  EXPECT_EQ(pane->errors.back(), "Error: code length overflow");
  EXPECT_EQ(app::generation_error_text(std::runtime_error("plain")), "plain");
}

// The status texts of a failed generation: the design errors as the design
// options pane words them, an operating-system error with its reason and file.
TEST(GenerationErrorText, DesignAndOperatingSystemErrors) {
  struct Case {
    std::function<void()> raise;
    std::string text;
  } cases[] = {
      {[] { throw symbolcode::ExceptionCodeLengthOverflow(); }, "Error: code length overflow"},
      {[] { throw symbolcode::ExceptionWrongDataType(); }, "Error: wrong datatype"},
      {[] { throw codedoc::ExceptionCodeTooLarge(); }, "Code too large (max:2500px)"},
      {[] { throw codedoc::ScanCheckFailError("Scan check does not match."); },
       "ScanCheckFailError: Scan check does not match."},
      {[] { throw tools::IOError(ENOENT, "No such file or directory", "/path/logo.png"); },
       "IOError: No such file or directory  /path/logo.png"},
      {[] { throw tools::ValueError("Code is too big (pixels)."); }, "Code is too big (pixels)."},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "did not raise";
    } catch (const std::exception& e) {
      EXPECT_EQ(app::generation_error_text(e), c.text);
      // The design options pane reports the design errors in the same words.
      if (auto design = codedoc::code_error_text(e)) {
        EXPECT_EQ(*design, c.text);
      }
    }
  }
}

TEST_F(HostTest, TheJobHandsTheEditPictureOverInExpertMode) {
  auto edit = std::make_shared<wk::fakes::ViewPane>();
  wk::register_pane<wk::IViewPane>(wk::roles::editArea, edit);
  appconf::mode() = "expert";
  appconf::new_project();
  codedoc::q().set_params(1, 1);
  codedoc::q().data_set("HELLO");
  codedoc::q().make_q();
  host->start_worker2();
  ASSERT_TRUE(wait_for([&] { return !edit->shown.empty(); }));
  EXPECT_FALSE(edit->greyed);
  appconf::mode() = "easy";
}

TEST_F(HostTest, TheFirstJobChecksTheShownDesignOnceAndEndsTheBusyState) {
  auto style = std::make_shared<wk::fakes::StylePane>();
  wk::register_pane<wk::IStylePane>(wk::roles::stylePane, style);
  // Generations that follow each other: one check, after the last of them.
  int generations = 0;
  host->generation = [&] {
    ++generations;
    wk::state().busy();
    host->start_worker1();
    EXPECT_EQ(style->shown_checks, 0);  // never inside the generation
  };
  host->start_worker2();
  host->start_worker1();
  host->start_worker1();
  ASSERT_TRUE(wait_for([&] { return style->shown_checks > 0; }));
  pump(60);
  EXPECT_EQ(generations, 1);
  EXPECT_EQ(style->shown_checks, 1);
  EXPECT_FALSE(host->busy());
  // While a series run holds the window there is no check, but the busy state ends.
  wk::state().busy();
  host->block();
  host->start_worker1();
  pump(60);
  EXPECT_EQ(style->shown_checks, 1);
  EXPECT_FALSE(host->busy());
  host->unblock();
  wk::unregister_pane(wk::roles::stylePane);
}

// A latch the check's thread waits on until the test opens it (or the
// check is asked to stop), with a bound so that nothing hangs.
struct Latch {
  std::mutex m;
  std::condition_variable_any cv;
  bool open = false;
  void release() {
    {
      std::lock_guard lk(m);
      open = true;
    }
    cv.notify_all();
  }
  // Whether it was opened (not stopped, not timed out).
  bool wait(std::stop_token stop) {
    std::unique_lock lk(m);
    return cv.wait_for(lk, stop, std::chrono::seconds(20), [&] { return open; });
  }
};

class HostCheckTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    wk::register_pane<wk::IStylePane>(wk::roles::stylePane, style);
    // What a generation in mode "easy" does with the host.
    host->generation = [this] {
      wk::state().busy();
      host->start_worker1();
    };
  }
  void TearDown() override {
    latch.release();
    wk::unregister_pane(wk::roles::stylePane);
    HostTest::TearDown();
  }
  // One generation, run to its end (its check begins after).
  void generate() {
    host->start_worker2();
    ASSERT_TRUE(wait_for([&] { return !host->worker2pending() && !host->worker2running(); }));
  }
  std::shared_ptr<wk::fakes::StylePane> style = std::make_shared<wk::fakes::StylePane>();
  Latch latch;
};

// The check runs on a thread of its own: while it waits on the latch, the
// Tk loop handles a key in an entry, a click, a timer and a virtual event;
// its report comes back to the Tk thread and ends the busy state.
TEST_F(HostCheckTest, TheCheckRunsOffTheTkThreadWhileTheLoopHandlesEvents) {
  std::atomic<bool> started{false};
  std::atomic<bool> onTkThread{true};
  const auto tkThread = std::this_thread::get_id();
  style->work = [&](std::stop_token stop) {
    onTkThread = std::this_thread::get_id() == tkThread;
    started = true;
    latch.wait(stop);
  };
  auto entry = tk::make<wk::Entry>(nullptr);
  entry->grid();
  int clicks = 0, probes = 0;
  auto button = tk::make<tk::Button>(nullptr, tk::Options{{"text", "b"}});
  button->configure({{"command", button->command([&](const tk::Words&) { ++clicks; })}});
  button->grid();
  tk::bind(tk::root()->path(), "<<Probe>>", [&](const tk::Event&) { ++probes; return tk::Result::Continue; });
  tk::update();
  generate();
  ASSERT_TRUE(wait_for([&] { return started.load(); }));
  EXPECT_FALSE(onTkThread);
  EXPECT_TRUE(host->busy());
  EXPECT_TRUE(host->worker1pending());

  key(*entry, "<KeyPress-a>");
  button->invoke();
  tk::root()->event_generate("<<Probe>>", {{"when", "tail"}});
  bool timer = false;
  tk::after(1, [&] { timer = true; });
  ASSERT_TRUE(wait_for([&] { return timer && probes == 1; }));
  EXPECT_EQ(entry->get(), "a");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(style->shown_checks, 0);  // still waiting on the latch
  EXPECT_TRUE(host->busy());

  latch.release();
  ASSERT_TRUE(wait_for([&] { return style->shown_checks == 1 && !host->worker1pending(); }));
  EXPECT_EQ(style->shown_reports.front().text, style->report.text);
  EXPECT_FALSE(host->busy());
  tk::unbind(tk::root()->path(), "<<Probe>>");
}

// A second generation while the first one's check runs: that check is asked
// to stop, its report (were it to come) is never shown; the newer check
// reports once.
TEST_F(HostCheckTest, ANewerGenerationSupersedesTheCheckStillRunning) {
  std::atomic<int> runs{0};
  std::atomic<bool> firstStopped{false};
  style->report.text = "first";
  style->work = [&](std::stop_token stop) {
    ++runs;
    // Ends only when the test opens the latch: its report comes after the newer generation.
    std::unique_lock lk(latch.m);
    latch.cv.wait_for(lk, std::chrono::seconds(20), [&] { return latch.open; });
    firstStopped = stop.stop_requested();
  };
  generate();
  ASSERT_TRUE(wait_for([&] { return runs.load() == 1; }));
  const auto firstGeneration = host->check_generation();
  style->report.text = "second";
  style->work = nullptr;
  generate();
  EXPECT_GT(host->check_generation(), firstGeneration);
  pump(30);
  EXPECT_EQ(style->shown_checks, 0);
  EXPECT_TRUE(host->busy());
  latch.release();
  ASSERT_TRUE(wait_for([&] { return style->shown_checks > 0 && !host->worker1pending(); }));
  pump(30);
  EXPECT_TRUE(firstStopped);
  ASSERT_EQ(style->shown_checks, 1);
  EXPECT_EQ(style->shown_reports.front().text, "second");
  EXPECT_FALSE(host->busy());
}

// A check that fails on its thread: the error in the status line, the busy state ends.
TEST_F(HostCheckTest, AnErrorOfTheCheckIsReportedOnTheTkThread) {
  style->work = [](std::stop_token) { throw tools::ValueError("decoder lost"); };
  generate();
  ASSERT_TRUE(wait_for([&] { return !host->worker1pending(); }));
  EXPECT_EQ(pane->errors, std::vector<std::string>{"decoder lost"});
  EXPECT_EQ(style->shown_checks, 0);
  EXPECT_FALSE(host->busy());
}

// Closing while a check runs: the window closes at once, the check is asked
// to stop and waited for when the host goes; nothing is shown after.
TEST_F(HostCheckTest, ClosingDuringACheckEndsCleanly) {
  std::atomic<bool> started{false}, stopped{false};
  style->work = [&](std::stop_token stop) {
    started = true;
    stopped = !latch.wait(stop) && stop.stop_requested();
  };
  generate();
  ASSERT_TRUE(wait_for([&] { return started.load(); }));
  host->request_close();
  EXPECT_EQ(closed, 1);  // no wait for the check
  host.reset();          // stops and joins the check's thread
  EXPECT_TRUE(stopped);
  tk::update();
  EXPECT_EQ(style->shown_checks, 0);
}

TEST_F(HostTest, TheJobWaitsWhileTheWindowIsBlocked) {
  int runs = 0;
  host->generation = [&] { ++runs; };
  host->block();
  host->start_worker2();
  pump(80);
  EXPECT_EQ(runs, 0);  // never inside a batch run's update
  host->unblock();
  EXPECT_TRUE(wait_for([&] { return runs == 1; }));
}

TEST_F(HostTest, BlockHoldsKeysAndPointerOfAllButTheGrabWindow) {
  auto entry = tk::make<wk::Entry>(nullptr);
  entry->grid();
  auto stop = tk::make<tk::Frame>(nullptr);
  stop->grid();
  int stops = 0;
  auto button = tk::make<tk::Button>(stop, tk::Options{{"text", "Stop"}});
  button->configure({{"command", button->command([&](const tk::Words&) { ++stops; })}});
  button->grid();
  tk::update();
  const auto tags = tk::callv({"bindtags", entry->path()}).strings();
  stop->grab_set();
  host->block();
  host->block();  // twice is once
  key(*entry, "<KeyPress-a>");
  tk::update();
  EXPECT_EQ(entry->get(), "");
  EXPECT_EQ(tk::callv({"bindtags", button->path()}).strings().front(), button->path());
  button->invoke();
  EXPECT_EQ(stops, 1);
  // Modifier keys are still followed while held.
  key(*entry, "<KeyPress-Alt_L>");
  EXPECT_TRUE(host->altKey());
  key(*entry, "<KeyRelease-Alt_L>");
  EXPECT_FALSE(host->altKey());
  host->unblock();
  host->unblock();
  stop->grab_release();
  EXPECT_EQ(tk::callv({"bindtags", entry->path()}).strings(), tags);
  key(*entry, "<KeyPress-a>");
  tk::update();
  EXPECT_EQ(entry->get(), "a");
}

TEST_F(HostTest, ButtonsOneToThreeAreHeldNotTheWheelAndNotThePressBeingHandled) {
  auto f = tk::make<tk::Frame>(nullptr, tk::Options{{"width", 50}, {"height", 50}});
  f->grid();
  tk::update();
  std::vector<bool> seen;
  f->bind("<ButtonPress-1>", [&](const tk::Event&) {
    seen.push_back(host->mouse_pressed());
    return tk::Result::Continue;
  });
  f->event_generate("<ButtonPress-1>", {{"x", 5}, {"y", 5}});
  EXPECT_EQ(seen, std::vector<bool>{false});
  EXPECT_TRUE(host->mouse_pressed());
  f->event_generate("<ButtonPress-4>", {{"x", 5}, {"y", 5}});
  f->event_generate("<ButtonRelease-1>", {{"x", 5}, {"y", 5}});
  EXPECT_FALSE(host->mouse_pressed());
  f->event_generate("<ButtonPress-3>", {{"x", 5}, {"y", 5}});
  EXPECT_TRUE(host->mouse_pressed());
  host->clear_keys();  // as on focus-out
  EXPECT_FALSE(host->mouse_pressed());
}

TEST_F(HostTest, ModifierKeysAreFollowedAndClearedOnFocusOut) {
  auto e = tk::make<wk::Entry>(nullptr);
  e->grid();
  tk::update();
  key(*e, "<KeyPress-Shift_L>");
  key(*e, "<KeyPress-space>");
  EXPECT_TRUE(host->shiftKey());
  EXPECT_TRUE(host->spaceKey());
  tk::root()->event_generate("<FocusOut>", {{"detail", "NotifyAncestor"}});
  EXPECT_FALSE(host->shiftKey());
  EXPECT_FALSE(host->spaceKey());
  // The application loses the focus while a key is held (its window goes).
  key(*e, "<KeyPress-Shift_L>");
  ASSERT_TRUE(host->shiftKey());
  tk::root()->withdraw();
  EXPECT_TRUE(wait_for([&] { return !host->shiftKey(); }));
  tk::root()->deiconify();
}

TEST_F(HostTest, AReleaseThatAWidgetEndsWithBreakStillCounts) {
  // The content entry's key handler answers "break": "all" never sees its keys.
  auto e = tk::make<wk::Entry>(nullptr);
  e->grid();
  e->bind("<KeyRelease>", [](const tk::Event&) { return tk::Result::Break; });
  tk::update();
  for (const char* k : {"space", "Shift_L", "Alt_L"}) {
    SCOPED_TRACE(k);
    key(*e, std::string("<KeyPress-") + k + ">");
    EXPECT_TRUE(host->spaceKey() || host->shiftKey() || host->altKey());
    key(*e, std::string("<KeyRelease-") + k + ">");
    EXPECT_FALSE(host->spaceKey() || host->shiftKey() || host->altKey());
  }
}

TEST_F(HostTest, ReturnAndAltReturnAskTheContentPaneToGenerate) {
  auto e = tk::make<wk::Entry>(nullptr);
  e->grid();
  tk::update();
  key(*e, "<Return>");
  key(*e, "<Alt-Return>");
  EXPECT_EQ(pane->generate_calls, 2);
}

TEST_F(HostTest, BackgroundErrorsGoToTheErrorDialog) {
  std::vector<std::string> shown;
  wk::register_error_dialog([&](tk::Widget&, const std::string& text) { shown.push_back(text); });
  tk::after(0, [] { throw tools::ValueError("broken"); });
  EXPECT_TRUE(wait_for([&] { return !shown.empty(); }));
  wk::register_error_dialog(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("broken"), std::string::npos);
}

TEST_F(HostTest, ClosingWaitsForABatchRunOrAJob) {
  host->block();
  host->request_close();
  pump(80);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(host->close_pending());
  host->unblock();
  EXPECT_EQ(closed, 1);
  // During the job itself.
  host->generation = [&] {
    host->request_close();
    EXPECT_EQ(closed, 1);
  };
  host->start_worker2();
  EXPECT_TRUE(wait_for([&] { return closed == 2; }));
  host->request_close();  // nothing on the stack: at once
  EXPECT_EQ(closed, 3);
}

// The window manager's close while a message dialog waits: the dialog says
// that the close follows its answer, and the close comes right after it.
TEST_F(HostTest, ACloseDuringADialogIsShownInItAndFollowsTheAnswer) {
  std::string text;
  int closedBefore = -1, closedAfter = -1;
  bool pendingBefore = false, shown = false;
  // The dialog comes from a handler of the application's event loop, as an
  // error of a menu command comes.
  tk::after(0, [&] {
    dialogbase::SimpleDialog d(*tk::root(), {.text = "ValueError: x", .buttons = {"OK"}, .default_ = 0,
                                             .cancel = 0, .title = "Error", .aspect = 800});
    bool asked = false;
    tk::TimerId next = 0;
    std::function<void()> poll = [&] {
      if (!d.root->alive()) return;
      if (!asked && dialogbase::SimpleDialog::waiting() == &d) {
        asked = true;
        tk::callv({tk::root()->protocol("WM_DELETE_WINDOW")});  // as the window manager asks
      } else if (asked) {
        text = d.message->cget("text");
        closedBefore = closed;
        pendingBefore = host->close_pending();
        d.buttons[0]->invoke();
        return;
      }
      next = tk::after(10, [&] { poll(); });
    };
    next = tk::after(10, [&] { poll(); });
    const tk::TimerId rescue = tk::after(30000, [&] { d.root->destroy(); });
    d.go();
    tk::after_cancel(rescue);
    tk::after_cancel(next);
    closedAfter = closed;
    shown = true;
  });
  bool gaveUp = false;
  const tk::TimerId bound = tk::after(60000, [&] { gaveUp = true; });
  tk::loop_until([&] { return (shown && closed > 0) || gaveUp; });
  tk::after_cancel(bound);
  EXPECT_FALSE(gaveUp);
  EXPECT_EQ(text, "ValueError: x\n\n" + app::kCloseAfterDialog);
  EXPECT_EQ(closedBefore, 0);
  EXPECT_TRUE(pendingBefore);
  EXPECT_EQ(closedAfter, 0);  // not inside the handler that showed the dialog
  EXPECT_EQ(closed, 1);
}

// A close during a series run asks the batch panel to stop it (as its Stop
// button does) and waits until the run has left the stack, however soon its
// release lets the window go; no generation starts in between.
TEST_F(HostTest, ClosingStopsASeriesRunAndWaitsUntilItReturns) {
  auto batch = std::make_shared<wk::fakes::RecordPanel>();
  wk::register_pane<wk::IRecordPanel>(wk::roles::recordSheetBatch, batch);
  int runs = 0;
  host->generation = [&] { ++runs; };
  batch->onStack = true;
  host->block();
  host->start_worker2();
  host->request_close();
  EXPECT_EQ(batch->released, 1);
  host->unblock();  // what the release does at once
  pump(80);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(runs, 0);
  batch->onStack = false;  // the run returned after its data set
  EXPECT_TRUE(wait_for([&] { return closed == 1; }));
  // Without a run nothing is released.
  host->request_close();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(batch->released, 1);
  wk::unregister_pane(wk::roles::recordSheetBatch);
}

}  // namespace
