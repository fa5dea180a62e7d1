/*
 * Watches one conversion at a time: Begin sets up the interrupt scope and the display, Tick passes
 * an interrupt on to the job and redraws, and End releases both.
 */
#include "cli/video_conversion.h"

#include <cstdio>

#include "converter/video_job.h"

namespace {

// The time left is estimated once a second, as the converter window does.
constexpr int kTicksPerEstimate = 1000 / kVideoWatchPeriodMs;

}  // namespace

ConsoleVideoWatch::ConsoleVideoWatch(bool showProgress) : showProgress_(showProgress) {}
ConsoleVideoWatch::~ConsoleVideoWatch() = default;

void ConsoleVideoWatch::Begin() {
  interrupt_ = std::make_unique<platform::InterruptScope>();
  if (showProgress_) display_ = std::make_unique<ProgressDisplay>(stderr);
  ticks_ = 0;
  secondsLeft_ = 0;
}

void ConsoleVideoWatch::Tick(VideoJob& job) {
  // Asked at each tick, so Stop can be called repeatedly until the job ends.
  if (interrupt_ && interrupt_->Requested()) job.Stop();
  // Between two estimates the last one is shown again.
  if (++ticks_ % kTicksPerEstimate == 0) secondsLeft_ = job.UpdateSecondsLeft();
  if (display_) display_->Show(job.Progress(), secondsLeft_);
}

void ConsoleVideoWatch::End(VideoJob& job) {
  if (display_) {
    display_->Show(job.Progress(), 0);  // 100 after a converted video
    display_->Finish();
  }
  display_.reset();
  interrupt_.reset();
}
