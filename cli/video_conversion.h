#pragma once
// nivaro-convert's watch over a video while it converts: progress with the
// time left on standard error, and Ctrl-C (SIGTERM, SIGHUP alike) as the
// converter's Stop button.
#include <memory>

#include "cli/progress_display.h"
#include "converter/convert_one_file.h"
#include "platform/interrupt_scope.h"

class ConsoleVideoWatch : public VideoConversionWatch {
 public:
  // showProgress false: Ctrl-C still stops the job, nothing is drawn.
  explicit ConsoleVideoWatch(bool showProgress);
  ~ConsoleVideoWatch() override;

  // Ctrl-C, SIGTERM and SIGHUP are taken over from Begin to End; outside
  // a video they end the program as usual.
  void Begin() override;
  void Tick(VideoJob& job) override;
  void End(VideoJob& job) override;

 private:
  std::unique_ptr<platform::InterruptScope> interrupt_;
  std::unique_ptr<ProgressDisplay> display_;
  bool showProgress_ = true;
  int ticks_ = 0;
  int secondsLeft_ = 0;
};
