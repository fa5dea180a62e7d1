#pragma once
// The time a running video job has left, as the converter shows it, and the
// two texts under its progress. The owner runs Update on a timer once a
// second (the converter window's timer 2; nivaro-convert's progress loop).
#include <cstdint>
#include <string>

class ProgressEstimate {
 public:
  // A new job, started at startTick (platform::TickCount): no progress, no
  // estimate.
  void Restart(std::uint32_t startTick);

  // One timer tick with the job's progress in percent at nowTick. The
  // estimate is recomputed from the pace so far (the elapsed milliseconds,
  // the time left rounded to the nearest second) when the whole percentage
  // has moved since the last tick (or there is none yet); otherwise it
  // counts down by a second. 0 at 0 and 100 percent. Returns the seconds
  // left.
  int Update(float percent, std::uint32_t nowTick);
  int SecondsLeft() const { return secondsLeft_; }

 private:
  float lastPercent_ = 0.0f;
  int secondsLeft_ = 0;
  std::uint32_t startTick_ = 0;
};

// "Progress:%.2f%% " below 100 percent, "Progress:%d%% " from 100 on (both
// end with a space).
std::string ProgressText(float percent);
// "Time Left:%02d:%02d:%02d": hours (not wrapped), minutes, seconds.
std::string TimeLeftText(int seconds);
