#include "chrome/time_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaybackTime, ShowsHoursMinutesAndSecondsOfTwoDigitsAtLeast) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},
      {999, "00:00:00"},            // whole seconds, truncated
      {59'999, "00:00:59"},
      {60'000, "00:01:00"},
      {3'725'000, "01:02:05"},
      {36'000'000, "10:00:00"},
      {360'000'000, "100:00:00"},   // hours are not cut to two digits
      {-1, "00:00:00"},             // the engine's "unknown"
  };
  for (const auto& c : cases) EXPECT_EQ(chrome::FormatPlaybackTime(c.ms), c.text) << c.ms;
}

}  // namespace
