// The thread of the host's first background job: it runs the latest check
// handed to it, off the Tk thread, and hands each report back to the Tk
// thread through the event loop. A newer check supersedes an older one: one
// not begun is dropped, one running is asked to stop; the generation number
// given with each check comes back with its report.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "tk/tk.h"
#include "widgetkit/panes.h"

namespace app {

class CheckWorker {
 public:
  struct Result {
    std::uint64_t generation = 0;
    std::optional<widgetkit::CheckReport> report;
    std::exception_ptr error;  // what the job threw instead
  };
  // done runs on the Tk thread, from the event loop, once for every check.
  explicit CheckWorker(std::function<void(Result)> done);
  // Asks a running check to stop and waits for the thread (Tk thread).
  ~CheckWorker();
  CheckWorker(const CheckWorker&) = delete;
  CheckWorker& operator=(const CheckWorker&) = delete;

  // Tk thread. The thread starts with the first check.
  void submit(std::uint64_t generation, widgetkit::CheckJob job);
  // A check waiting, running, or its report not handed back yet (Tk thread).
  bool busy() const;

  // Runs on the worker before each check (tests hold the check there).
  std::function<void(std::stop_token)> hook;

 private:
  struct Job {
    std::uint64_t generation = 0;
    widgetkit::CheckJob run;
    std::stop_source stop;
  };
  void loop(std::stop_token end);
  void deliver();

  std::function<void(Result)> done_;
  mutable std::mutex m_;
  std::condition_variable_any cv_;
  std::optional<Job> waiting_;
  std::optional<std::stop_source> running_;
  std::deque<Result> results_;
  std::unique_ptr<tk::Wakeup> wakeup_;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace app
