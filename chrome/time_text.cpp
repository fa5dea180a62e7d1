/*
 * Turns milliseconds into clock text: 3725999 gives 3725 whole seconds, so 1 hour, 2 minutes and 5
 * seconds, "01:02:05".
 */
#include "chrome/time_text.h"

namespace chrome {

QString FormatPlaybackTime(std::int64_t milliseconds) {
  // Part seconds are dropped, not rounded.
  const std::int64_t s = milliseconds > 0 ? milliseconds / 1000 : 0;
  const std::int64_t hours = s / 3600;
  const std::int64_t minutes = (s - hours * 3600) / 60;
  const std::int64_t seconds = (s - hours * 3600) % 60;
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'));
}

}  // namespace chrome
