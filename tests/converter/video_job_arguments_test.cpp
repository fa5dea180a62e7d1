#include "converter/video_job_arguments.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(VideoJobArguments, TimesOfTheTrimmedRange) {
  struct Case {
    int start, end;
    std::int64_t length;
    const char* startText;
    const char* durationText;
  };
  // The duration comes from the difference of the percentages, not from two truncated positions:
  // for 33 to 34 of 1999 ms, 1999 * 1 / 100 gives 19, while 679 - 659 would give 20. Milliseconds
  // are written only when they are not zero.
  const Case cases[] = {
      {0, 100, 90000, "00:00:00", "00:01:30"},
      {10, 20, 60000, "00:00:06", "00:00:06"},
      {0, 100, 90500, "00:00:00", "00:01:30.500"},  // the last half second is kept
      {10, 20, 65000, "00:00:06.500", "00:00:06.500"},
      {33, 34, 1999, "00:00:00.659", "00:00:00.019"},  // 659.67 ms and 19.99 ms truncate
      {0, 100, 3600000LL * 125, "00:00:00", "125:00:00"},  // hours are not wrapped
      {50, 100, 3600000LL * 1000000, "500000:00:00", "500000:00:00"},  // 64-bit products
  };
  for (const Case& c : cases) {
    const TrimTimes times = TrimTimesOf(c.start, c.end, c.length);
    EXPECT_EQ(times.start, c.startText) << c.start << "-" << c.end << " of " << c.length;
    EXPECT_EQ(times.duration, c.durationText) << c.start << "-" << c.end << " of " << c.length;
  }
}

// A player's timeline of a video that starts late shows the wait first: the
// range's times count from the video's first frame, the wait left out.
TEST(VideoJobArguments, TimesOfARangeOnATimelineWithALead) {
  struct Case {
    int start, end;
    std::int64_t length, lead;
    const char* startText;
    const char* durationText;
  };
  const Case cases[] = {
      {0, 100, 6000, 2000, "00:00:00", "00:00:04"},
      {50, 100, 6000, 2000, "00:00:01", "00:00:03"},
      {25, 75, 6000, 2000, "00:00:00", "00:00:02.500"},  // begins in the wait
      {10, 20, 6000, 2000, "00:00:00", "00:00:00"},      // all of it in the wait
      {10, 20, 65000, 0, "00:00:06.500", "00:00:06.500"},  // no lead: the plain range
      {50, 100, 6000, -500, "00:00:03", "00:00:03"},       // no such thing as a negative wait
  };
  for (const Case& c : cases) {
    const TrimTimes times = TrimTimesOf(c.start, c.end, c.length, c.lead);
    const std::string of = std::to_string(c.start) + "-" + std::to_string(c.end) + " of " +
                           std::to_string(c.length) + " after " + std::to_string(c.lead);
    EXPECT_EQ(times.start, c.startText) << of;
    EXPECT_EQ(times.duration, c.durationText) << of;
  }
}

TEST(VideoJobArguments, EachQualityHasItsColumn) {
  const TrimTimes times{"00:00:06", "00:00:06"};
  // These nine strings come first at each quality, so the totals below are 9 + 12, 9 + 10 and 9 +
  // 2.
  const Strings head = {"ffmpeg", "-d", "-ss", "00:00:06", "-i", "in.mp4", "-t", "00:00:06", "-b:v"};
  auto with = [&](Strings tail) {
    Strings all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const VideoJobArguments low = BuildVideoJobArguments(0, times, "in.mp4", "out.mp4");
  EXPECT_EQ(low.arguments, with({"4096k", "-r", "15", "-profile:v", "main", "-preset", "veryfast",
                                 "-refs", "1", "-bf", "0", "out.mp4"}));
  EXPECT_EQ(low.arguments.size(), 21u);
  EXPECT_EQ(low.highQualityFlag, 0);
  const VideoJobArguments medium = BuildVideoJobArguments(1, times, "in.mp4", "out.mp4");
  EXPECT_EQ(medium.arguments, with({"10000k", "-profile:v", "main", "-preset", "veryfast", "-refs",
                                    "2", "-bf", "1", "out.mp4"}));
  EXPECT_EQ(medium.arguments.size(), 19u);
  EXPECT_EQ(medium.highQualityFlag, 0);
  // Values other than 0 and 1, even a negative one, get the high quality list.
  for (int quality : {2, 3, -1}) {
    const VideoJobArguments high = BuildVideoJobArguments(quality, times, "in.mp4", "out.mp4");
    EXPECT_EQ(high.arguments, with({"20000k", "out.mp4"})) << quality;
    EXPECT_EQ(high.arguments.size(), 11u);
    EXPECT_EQ(high.highQualityFlag, 1);
  }
  const std::vector<const char*> vector = medium.Vector();
  // Fatal on a mismatch, so front() and back() are not reached with an empty vector.
  ASSERT_EQ(vector.size(), 19u);
  EXPECT_STREQ(vector.front(), "ffmpeg");
  EXPECT_STREQ(vector.back(), "out.mp4");
}

// A turn adds "-orient" and its text before the output path, in every
// column; no turn leaves the vector exactly as it is without one (an older
// library refuses the option).
TEST(VideoJobArguments, ATurnGoesBeforeTheOutputPath) {
  const TrimTimes times{"00:00:06", "00:00:06"};
  for (int quality : {0, 1, 2}) {
    const VideoJobArguments unturned = BuildVideoJobArguments(quality, times, "in.mp4", "out.mp4");
    EXPECT_EQ(BuildVideoJobArguments(quality, times, "in.mp4", "out.mp4", {0, 0, 0}).arguments,
              unturned.arguments)
        << quality;
    struct Turn {
      stitch::ViewAngles orient;
      const char* text;
    };
    for (const Turn& turn : {Turn{{30, -12, 7}, "30,-12,7"}, Turn{{0, 0, 4}, "0,0,4"},
                             Turn{{-0.5, 0, 0}, "-0.5,0,0"}, Turn{{0, 1e-3, 0}, "0,0.001,0"}}) {
      const VideoJobArguments turned =
          BuildVideoJobArguments(quality, times, "in.mp4", "out.mp4", turn.orient);
      Strings expected = unturned.arguments;
      expected.insert(expected.end() - 1, {"-orient", turn.text});
      EXPECT_EQ(turned.arguments, expected) << quality << " " << turn.text;
      EXPECT_EQ(turned.highQualityFlag, unturned.highQualityFlag);
    }
  }
}

}  // namespace
