// The converter's time-left estimate and progress texts: the estimate
// follows the pace so far whenever the whole percentage moves, counts down
// a second a tick in between, and is 0 at 0 and 100 percent.
#include "converter/progress_estimate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

struct Tick {
  float percent;
  std::uint32_t secondsSinceStart;
  int expectedLeft;
  const char* why;
};

void RunTicks(std::uint32_t startTick, std::initializer_list<Tick> ticks) {
  ProgressEstimate estimate;
  estimate.Restart(startTick);
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(tick.why);
    // Ticks come a little after the whole second, as a timer's do.
    EXPECT_EQ(estimate.Update(tick.percent, startTick + tick.secondsSinceStart * 1000u + 7u),
              tick.expectedLeft);
    EXPECT_EQ(estimate.SecondsLeft(), tick.expectedLeft);
  }
}

TEST(ProgressEstimate, FollowsThePaceAndCountsDownInBetween) {
  RunTicks(5000, {
      {0.0f, 1, 0, "no progress yet: no estimate"},
      {25.0f, 10, 30, "a quarter in 10 s: 40 s in all, 30 left"},
      {25.9f, 11, 29, "the same whole percent: one second less"},
      {25.9f, 12, 28, "and another"},
      {26.0f, 13, 37, "the next percent: 13 x 100 / 26 = 50 in all"},
      {150.0f, 14, 37, "a total below the elapsed time keeps the estimate"},
      {100.0f, 15, 0, "done"},
  });
}

TEST(ProgressEstimate, SurvivesTheTickCounterWrappingAndSlivers) {
  RunTicks(0xFFFFF000u, {{50.0f, 10, 10, "20 s in all across the wrap of the counter"}});
  RunTicks(0, {{1e-30f, 10, INT_MAX - 10, "a sliver promises no more than INT_MAX in all"},
               {1e-30f, 11, INT_MAX - 11, "and counts down from there"}});
}

TEST(ProgressTexts, ReadAsTheConverterShowsThem) {
  EXPECT_EQ(ProgressText(0.0f), "Progress:0.00% ");
  EXPECT_EQ(ProgressText(12.5f), "Progress:12.50% ");
  EXPECT_EQ(ProgressText(99.999f), "Progress:100.00% ") << "below 100 the two decimals, rounded";
  EXPECT_EQ(ProgressText(100.0f), "Progress:100% ");
  EXPECT_EQ(TimeLeftText(0), "Time Left:00:00:00");
  EXPECT_EQ(TimeLeftText(3725), "Time Left:01:02:05");
  EXPECT_EQ(TimeLeftText(100 * 3600 + 59), "Time Left:100:00:59") << "hours do not wrap";
}

}  // namespace
