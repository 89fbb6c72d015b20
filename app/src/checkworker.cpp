/*
 * Runs checks one at a time on a thread, fed from a single waiting slot and emptied into a result
 * queue. One mutex guards both and the running check's stop source. Jobs and the done callback run
 * outside it.
 */
#include "app/checkworker.h"

namespace app {

CheckWorker::CheckWorker(std::function<void(Result)> done)
    : done_(std::move(done)), wakeup_(std::make_unique<tk::Wakeup>([this] { deliver(); })) {}

CheckWorker::~CheckWorker() {
  {
    std::lock_guard lk(m_);
    if (running_) running_->request_stop();
    // Emptied before the thread is stopped: the wait in loop still returns true while a job waits,
    // and would run it.
    waiting_.reset();
  }
  if (thread_.joinable()) {
    thread_.request_stop();  // wakes the wait too
    thread_.join();
  }
}

void CheckWorker::submit(std::uint64_t generation, widgetkit::CheckJob job) {
  {
    std::lock_guard lk(m_);
    if (running_) running_->request_stop();
    waiting_ = Job{generation, std::move(job), {}};
  }
  cv_.notify_one();
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token end) { loop(end); });
}

bool CheckWorker::busy() const {
  std::lock_guard lk(m_);
  return waiting_ || running_ || !results_.empty();
}

void CheckWorker::loop(std::stop_token end) {
  std::unique_lock lk(m_);
  for (;;) {
    if (!cv_.wait(lk, end, [&] { return waiting_.has_value(); })) return;
    Job job = std::move(*waiting_);
    waiting_.reset();
    // The copy shares its stop state, so a request through running_ reaches the job's token.
    running_ = job.stop;
    lk.unlock();
    Result r{job.generation, std::nullopt, nullptr};
    try {
      if (hook) hook(job.stop.get_token());
      // Superseded or closing meanwhile: its report would be dropped anyway.
      if (!job.stop.stop_requested()) r.report = job.run(job.stop.get_token());
    } catch (...) {
      r.error = std::current_exception();
    }
    job.run = nullptr;  // its copies go here, not under the lock
    lk.lock();
    // Same lock as the push, so busy() sees no gap between run and report.
    running_.reset();
    results_.push_back(std::move(r));
    wakeup_->notify();
  }
}

void CheckWorker::deliver() {
  for (;;) {
    Result r;
    {
      std::lock_guard lk(m_);
      if (results_.empty()) return;
      r = std::move(results_.front());
      results_.pop_front();
    }
    // Unlocked, so done_ may call submit() or busy().
    done_(std::move(r));
  }
}

}  // namespace app
