#include "libconvert/run_control.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <system_error>
#include <vector>

namespace convert {
namespace {

// Five reports a second: a progress bar moves smoothly and the caller's
// once-a-second time-left estimate always has a fresh value.
constexpr std::chrono::milliseconds kProgressPeriod{200};

struct Registry {
  std::mutex lock;
  std::vector<RunControl*> runs;
  convert_progress_callback callback = nullptr;
  void* user = nullptr;
};

// Never destroyed: a run on another thread may still unregister while the
// process exits.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

RunControl::RunControl() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.runs.push_back(this);
}

RunControl::~RunControl() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.runs.erase(std::remove(r.runs.begin(), r.runs.end(), this), r.runs.end());
}

void RunControl::request_stop() {
  stopped_.store(true, std::memory_order_relaxed);
  std::lock_guard<std::mutex> guard(report_lock_);
  report_done_.notify_all();
}

void RunControl::set_progress(float percent) {
  const float before = progress_.exchange(percent, std::memory_order_relaxed);
  if (std::trunc(before) == std::trunc(percent) && (before > 0.0f || percent <= 0.0f)) return;
  {
    std::lock_guard<std::mutex> guard(report_lock_);
    report_wanted_ = true;
  }
  report_due_.notify_all();
}

bool RunControl::wait_for_report(std::chrono::milliseconds period) {
  std::unique_lock<std::mutex> guard(report_lock_);
  report_due_.wait_for(guard, period, [this] { return report_wanted_ || reporting_ended_; });
  report_wanted_ = false;
  return !reporting_ended_;
}

void RunControl::end_reporting() {
  {
    std::lock_guard<std::mutex> guard(report_lock_);
    reporting_ended_ = true;
  }
  report_due_.notify_all();
}

void RunControl::begin_report() { reporting_.store(true, std::memory_order_seq_cst); }

void RunControl::end_report() {
  reporting_.store(false, std::memory_order_seq_cst);
  std::lock_guard<std::mutex> guard(report_lock_);
  report_done_.notify_all();
}

void RunControl::wait_while_reporting() {
  // The common case, no report under way, costs one load.
  if (!reporting_.load(std::memory_order_seq_cst)) return;
  std::unique_lock<std::mutex> guard(report_lock_);
  report_done_.wait(guard, [this] { return !reporting_.load() || stopped(); });
}

void stop_all_runs() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (RunControl* run : r.runs) run->request_stop();
}

void set_progress_callback(convert_progress_callback callback, void* user) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.callback = callback;
  r.user = user;
}

void report_progress(float percent) {
  Registry& r = registry();
  convert_progress_callback callback = nullptr;
  void* user = nullptr;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    callback = r.callback;
    user = r.user;
  }
  // Called outside the lock, so the callback may itself register another.
  if (callback != nullptr) callback(percent, user);
}

ProgressReporter::ProgressReporter(RunControl& run) : run_(run) {
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    // Without a thread the run goes on unreported.
  }
}

ProgressReporter::~ProgressReporter() { finish(false); }

void ProgressReporter::finish(bool succeeded) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (done_) return;
    done_ = true;
  }
  succeeded_ = succeeded;
  run_.end_reporting();
  if (thread_.joinable())
    thread_.join();
  else if (succeeded)
    report_progress(100.0f);
}

void ProgressReporter::loop() {
  do {
    // The value is read once the run has been told to wait, so the report
    // never claims more than the output holds while the callback runs.
    run_.begin_report();
    report_progress(run_.progress());
    run_.end_report();
  } while (run_.wait_for_report(kProgressPeriod));
  if (succeeded_) report_progress(100.0f);
}

}  // namespace convert
