// The converter's time-left estimate and progress texts: the estimate
// follows the pace so far whenever the whole percentage moves, counts down
// a second a tick in between, and is 0 at 0 and 100 percent.
#include "converter/progress_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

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

// A job whose progress is honest: nothing for its start-up (the encoder
// fills up before its first packet reaches the file), then the share of
// the range in the file, scaled to 99, reported five times a second, and
// 100 at the end. The timer's ticks come near whole seconds but not on
// them: a coarse timer wanders by tens of milliseconds either way, and one
// started just before the job's start tick lands just short of each whole
// second. Each such job's time left only ever counts down.
TEST(ProgressEstimate, CountsDownWithoutJumpingUpWhileTheProgressIsHonest) {
  struct Job {
    double seconds;           // the whole job
    double startupSeconds;    // before the first progress
    std::vector<int> jitterMs;  // tick k comes at k s + jitterMs[(k - 1) % size]
  };
  const Job jobs[] = {
      {10.0, 0.0, {7}},
      {10.0, 0.0, {-30, 30}},
      {3.5, 0.8, {-5, 5}},
      {12.0, 1.5, {-40, 40}},
      {13.0, 1.2, {3, -3}},
      {60.0, 2.0, {-50, 20, 50, -20}},
      {300.0, 3.0, {-45, 45}},  // under a percent a second: counts down between percents
  };
  constexpr std::uint32_t kStart = 77000;
  for (const Job& job : jobs) {
    SCOPED_TRACE(testing::Message() << job.seconds << " s job, " << job.startupSeconds
                                    << " s start-up, tick jitter " << job.jitterMs[0] << " ms");
    ProgressEstimate estimate;
    estimate.Restart(kStart);
    int previous = 0;
    bool shown = false;
    for (int k = 1;; ++k) {
      const int atMs = k * 1000 + job.jitterMs[static_cast<std::size_t>(k - 1) % job.jitterMs.size()];
      const double at = atMs / 1000.0;
      const double lastReport = std::floor(at * 5.0) / 5.0;
      float percent = 100.0f;
      if (at < job.seconds)
        percent = lastReport <= job.startupSeconds
                      ? 0.0f
                      : static_cast<float>(std::min(99.0, 99.0 * (lastReport - job.startupSeconds) /
                                                              (job.seconds - job.startupSeconds)));
      const int left = estimate.Update(percent, kStart + static_cast<std::uint32_t>(atMs));
      if (shown) EXPECT_LE(left, previous) << "at " << at << " s, " << percent << " %";
      shown |= left > 0;
      previous = left;
      if (percent == 100.0f) {
        EXPECT_EQ(left, 0);
        break;
      }
    }
    EXPECT_TRUE(shown);
  }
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
