#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "libconvert/convert_api.h"

// What the caller controls from outside a run: stopping every run in
// progress and the progress callback. Each run owns a RunControl, which
// registers itself for the run's lifetime; nothing outlives the run.
namespace convert {

class RunControl {
 public:
  RunControl();   // registers with stop_all_runs
  ~RunControl();  // unregisters
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
  void request_stop();

  // Progress of the run in percent, read by the progress reporter. Leaving
  // 0 and every move of the whole percentage make a report due at once, so
  // the caller hears of each percent however fast the run.
  void set_progress(float percent);
  float progress() const { return progress_.load(std::memory_order_relaxed); }

  // The reporter brackets each call of the progress callback. The run
  // waits at its next video packet (and before finishing its output) while
  // a call lasts, so a report is the state of the output when it is made
  // and a caller that holds its callback holds the run. A stop ends the
  // wait.
  void begin_report();
  void end_report();
  void wait_while_reporting();

  // The reporter's wait for its next report: period, a due report or the
  // end of reporting, whichever comes first. false once reporting ended.
  bool wait_for_report(std::chrono::milliseconds period);
  void end_reporting();

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> reporting_{false};
  std::mutex report_lock_;
  std::condition_variable report_done_;
  std::condition_variable report_due_;
  bool report_wanted_ = false;    // under report_lock_
  bool reporting_ended_ = false;  // under report_lock_
};

// Why a run's threads should wind down: the caller stopped the run, or one
// of its own stages failed.
class HaltSignal {
 public:
  explicit HaltSignal(const RunControl& run) : run_(run) {}
  bool raised() const { return run_.stopped() || failed_.load(std::memory_order_relaxed); }
  bool stopped() const { return run_.stopped(); }
  void fail() { failed_.store(true, std::memory_order_relaxed); }

 private:
  const RunControl& run_;
  std::atomic<bool> failed_{false};
};

// Sets the stop flag of every registered run.
void stop_all_runs();

// The callback that setposition_callback registered (shared by all runs).
void set_progress_callback(convert_progress_callback callback, void* user);
void report_progress(float percent);

// Calls the progress callback every kProgressPeriod (and when the run makes
// a report due) from its own thread while it lives, and once more with 100
// when finish(true) was called.
class ProgressReporter {
 public:
  explicit ProgressReporter(RunControl& run);
  ~ProgressReporter();  // stops and joins the thread
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Ends the reporting; succeeded adds the final report of 100.
  void finish(bool succeeded);

 private:
  void loop();

  RunControl& run_;
  std::mutex lock_;
  bool done_ = false;
  std::atomic<bool> succeeded_{false};
  std::thread thread_;
};

}  // namespace convert
