#include "libconvert/run_control.h"

#include <algorithm>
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

ProgressReporter::ProgressReporter(const RunControl& run) : run_(run) {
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
    succeeded_ = succeeded;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
  else if (succeeded)
    report_progress(100.0f);
}

void ProgressReporter::loop() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!done_) {
    const float percent = run_.progress();
    guard.unlock();
    report_progress(percent);
    guard.lock();
    wake_.wait_for(guard, kProgressPeriod, [this] { return done_; });
  }
  const bool succeeded = succeeded_;
  guard.unlock();
  if (succeeded) report_progress(100.0f);
}

}  // namespace convert
