#pragma once
#include <atomic>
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
  void request_stop() { stopped_.store(true, std::memory_order_relaxed); }

  // Progress of the run in percent, read by the progress reporter.
  void set_progress(float percent) { progress_.store(percent, std::memory_order_relaxed); }
  float progress() const { return progress_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<float> progress_{0.0f};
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

// Calls the progress callback every kProgressPeriod from its own thread
// while it lives, and once more with 100 when finish(true) was called.
class ProgressReporter {
 public:
  explicit ProgressReporter(const RunControl& run);
  ~ProgressReporter();  // stops and joins the thread
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Ends the reporting; succeeded adds the final report of 100.
  void finish(bool succeeded);

 private:
  void loop();

  const RunControl& run_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  bool succeeded_ = false;
  std::thread thread_;
};

}  // namespace convert
