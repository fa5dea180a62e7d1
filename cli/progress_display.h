#pragma once
// nivaro-convert's progress on standard error: on a terminal a bar with the
// percentage and the estimated time left, redrawn in place; otherwise a
// plain "NN%" line at every tenth.
#include <chrono>
#include <cstdio>

class ProgressDisplay {
 public:
  explicit ProgressDisplay(std::FILE* to);
  // Shows percent (0..100) done after the time since construction.
  void Show(float percent);
  // Ends the bar's line (terminal only).
  void Finish();

 private:
  std::FILE* to_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  int lastTenth_ = -1;
  bool drawn_ = false;
};
