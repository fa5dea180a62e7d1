#include "converter/progress_estimate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

void ProgressEstimate::Restart(std::uint32_t startTick) {
  lastPercent_ = 0.0f;
  secondsLeft_ = 0;
  startTick_ = startTick;
}

int ProgressEstimate::Update(float percent, std::uint32_t nowTick) {
  if (percent > 0.0f && (std::trunc(lastPercent_) != std::trunc(percent) || secondsLeft_ == 0)) {
    // Unsigned: the tick counter wraps. Milliseconds, not whole seconds: a
    // tick that falls just before a whole second of the job instead of just
    // after it would make the pace a second slower, and early in a job
    // that moves the estimate by many seconds, up as often as down.
    const double elapsed = static_cast<double>(nowTick - startTick_) / 1000.0;
    // A first sliver of progress can promise an absurd total; it is capped
    // rather than overflowing.
    const double total =
        std::min(elapsed * 100.0 / static_cast<double>(percent), static_cast<double>(INT_MAX));
    if (total > elapsed) secondsLeft_ = static_cast<int>(std::lround(total - elapsed));
  } else if (secondsLeft_ > 0) {
    --secondsLeft_;
  }
  lastPercent_ = percent;
  if (percent == 100.0f || percent == 0.0f) secondsLeft_ = 0;
  return secondsLeft_;
}

std::string ProgressText(float percent) {
  char text[64];
  // NaN fails the comparison, and without its own test it would reach the cast to int, which is
  // undefined for it.
  if (percent < 100.0f || std::isnan(percent))
    std::snprintf(text, sizeof text, "Progress:%.2f%% ", static_cast<double>(percent));
  else
    std::snprintf(text, sizeof text, "Progress:%d%% ", static_cast<int>(std::min(percent, 100.0f)));
  return text;
}

// 3725 seconds give 01:02:05.
std::string TimeLeftText(int seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "Time Left:%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
  return text;
}
