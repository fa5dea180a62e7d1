#pragma once
// nivaro-convert's progress on standard error: on a terminal a bar with the
// percentage and the estimated time left, redrawn in place; otherwise a
// plain "NN%" line at every tenth.
#include <cstdio>

class ProgressDisplay {
 public:
  explicit ProgressDisplay(std::FILE* to);
  // Shows percent (0..100) done and the seconds the job has left (the
  // converter's estimate; none is shown before any progress).
  void Show(float percent, int secondsLeft);
  // Ends the bar's line (terminal only).
  void Finish();
  // Takes the bar off its line, so other text can be written there; the
  // next Show draws it again (terminal only).
  void Clear();

 private:
  std::FILE* to_;
  bool terminal_;
  int lastTenth_ = -1;
  bool drawn_ = false;
};
