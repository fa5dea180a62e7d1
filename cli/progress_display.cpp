/*
 * Shows progress in one of two ways, settled at construction by whether the stream is a terminal;
 * drawn_ tells Finish and Clear whether a bar stands on the line.
 */
#include "cli/progress_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/terminal.h"

namespace {

constexpr int kBarWidth = 30;

std::string Clock(int seconds) {
  char text[32];
  // 3725 seconds give 01:02:05.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
  return text;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* to) : to_(to), terminal_(platform::IsTerminal(to)) {}

void ProgressDisplay::Show(float percent, int secondsLeft) {
  // NaN is caught first, as clamp would let it through to the integer casts below.
  const double done =
      std::isnan(percent) ? 0.0 : std::clamp(static_cast<double>(percent), 0.0, 100.0);
  if (!terminal_) {
    const int tenth = static_cast<int>(done / 10);
    // lastTenth_ starts at -1, so the first call prints even 0%. 47.3 prints "40%" once, then
    // nothing until 50.
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(to_, "%d%%\n", tenth * 10);
    std::fflush(to_);
    return;
  }
  const std::string left = done > 0 ? Clock(secondsLeft) : "--:--:--";
  const int filled = static_cast<int>(done * kBarWidth / 100);
  std::fprintf(to_, "\r[%s%s] %3d%%  %s left ", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(),
               static_cast<int>(done), left.c_str());
  std::fflush(to_);
  drawn_ = true;
}

void ProgressDisplay::Finish() {
  if (terminal_ && drawn_) std::fputc('\n', to_);
  std::fflush(to_);
  drawn_ = false;
}

void ProgressDisplay::Clear() {
  // Back to the line's start, then erase to its end.
  if (terminal_ && drawn_) std::fputs("\r\033[K", to_);
  std::fflush(to_);
  drawn_ = false;
}
