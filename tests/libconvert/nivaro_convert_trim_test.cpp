// Trims select the frames of their range, counted from the video's first
// shown frame, whatever timestamp it carries and whatever its edit list cut
// off: each frame shows its number (eight stripes, the lowest bit leftmost,
// white for 1), read back from the output. nivaro-convert's --start/--end
// are percentages of the video's length; the library's -ss/-t are times.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "convert_test_support.h"
#include "mediainfo/media_length.h"
#include "numbered_frames.h"

namespace {

using namespace convert_test;

constexpr int kLastFrame = kNumberedLastFrame;

void expect_frames(const std::string& output, int first, int last) {
  const std::vector<int> numbers = frame_numbers(output);
  ASSERT_FALSE(numbers.empty()) << output;
  EXPECT_EQ(numbers.front(), first);
  EXPECT_EQ(numbers.back(), last);
  EXPECT_EQ(numbers, frames_from(first, last));
}

// The length nivaro-convert's percentages are of is the video's, from its
// first shown frame to its last; the wait before that frame (which MediaInfo
// counts in the file's duration, and players show) is the lead.
TEST(TrimLength, IsTheVideosOwnLengthAfterItsLead) {
  const struct {
    const char* source;
    double length_ms;
    std::int64_t lead_ms;
  } cases[] = {{"numbered_640x320.mp4", 4000, 0},
               {"numbered_late_640x320.mp4", 4000, 2000},
               {"numbered_cut_640x320.mp4", 2500, 0}};
  for (const auto& video : cases) {
    SCOPED_TRACE(video.source);
    // Within a frame: MediaInfo may count the sound's last packet.
    EXPECT_NEAR(static_cast<double>(mediainfo::QueryMediaLengthMs(media(video.source))),
                video.length_ms, 1000.0 / 60);
    EXPECT_EQ(mediainfo::QueryVideoLeadMs(media(video.source)), video.lead_ms);
  }
}

struct PercentTrim {
  const char* source;
  int start_percent;
  int end_percent;
  int first_frame;
  int last_frame;
};

void PrintTo(const PercentTrim& trim, std::ostream* out) {
  *out << trim.source << " " << trim.start_percent << "-" << trim.end_percent << "%";
}

class PercentOfTheVideo : public testing::TestWithParam<PercentTrim> {};

TEST_P(PercentOfTheVideo, NivaroConvertKeepsEveryFrameOfTheRangeAndNoOther) {
  const PercentTrim& trim = GetParam();
  const OutputFolder folder;
  int status = -1;
  const std::string out = command_output(
      std::string(NIVARO_CONVERT) + " --no-progress --output-dir " + quoted(folder.path()) +
          " --start " + std::to_string(trim.start_percent) + " --end " +
          std::to_string(trim.end_percent) + " " + quoted(media(trim.source)) + " 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  expect_frames(out.substr(0, out.find('\n')), trim.first_frame, trim.last_frame);
}

// The late video's first frame has timestamp 2 s (its file lasts 6 s); its
// sound starts 22 ms before it, more than a frame.
INSTANTIATE_TEST_SUITE_P(
    CameraVideos, PercentOfTheVideo,
    testing::Values(PercentTrim{"numbered_640x320.mp4", 50, 100, 120, kLastFrame},
                    PercentTrim{"numbered_640x320.mp4", 25, 75, 60, 179},
                    PercentTrim{"numbered_late_640x320.mp4", 50, 100, 120, kLastFrame},
                    PercentTrim{"numbered_late_640x320.mp4", 25, 75, 60, 179},
                    PercentTrim{"numbered_late_640x320.mp4", 0, 100, 0, kLastFrame}),
    [](const testing::TestParamInfo<PercentTrim>& param) {
      std::string name = param.param.source;
      return name.substr(0, name.find('.')) + "_" + std::to_string(param.param.start_percent) +
             "_" + std::to_string(param.param.end_percent);
    });

struct TimeTrim {
  const char* source;
  bool dewarp;  // -d: a camera video, stitched
  const char* start;
  const char* duration;
  int first_frame;
  int last_frame;
};

void PrintTo(const TimeTrim& trim, std::ostream* out) {
  *out << trim.source << (trim.dewarp ? " -d" : "") << " -ss " << trim.start << " -t "
       << trim.duration;
}

class FromTheFirstShownFrame : public testing::TestWithParam<TimeTrim> {};

// Without -d the library re-encodes the frames as they are, so ordinary
// videos show their numbers as they are.
TEST_P(FromTheFirstShownFrame, LibraryKeepsEveryFrameOfTheRangeAndNoOther) {
  const TimeTrim& trim = GetParam();
  const OutputFolder folder;
  const std::string output = folder.file("trimmed.mp4");
  std::vector<std::string> arguments = {"ffmpeg", "-ss", trim.start, "-i", media(trim.source),
                                        "-t", trim.duration, "-b:v", "10000k", output};
  if (trim.dewarp) arguments.insert(arguments.begin() + 1, "-d");
  ASSERT_EQ(synth_trans(arguments), 0);
  expect_frames(output, trim.first_frame, trim.last_frame);
}

// The cut video's edit list drops its first 90 frames (1.5 s), which are
// still in the file.
INSTANTIATE_TEST_SUITE_P(
    EditLists, FromTheFirstShownFrame,
    testing::Values(
        TimeTrim{"numbered_plain_640x320.mp4", false, "00:00:01", "00:00:01", 60, 119},
        TimeTrim{"numbered_cut_640x320.mp4", false, "00:00:00", "00:00:10", 90, kLastFrame},
        TimeTrim{"numbered_cut_640x320.mp4", false, "00:00:01", "00:00:01", 150, 209},
        TimeTrim{"numbered_late_640x320.mp4", true, "00:00:01", "00:00:01", 60, 119},
        TimeTrim{"numbered_late_640x320.mp4", true, "00:00:00", "00:00:10", 0, kLastFrame}),
    [](const testing::TestParamInfo<TimeTrim>& param) {
      std::string name = param.param.source;
      name = name.substr(0, name.find('.')) + "_from_" + param.param.start;
      for (char& c : name)
        if (c == ':') c = '_';
      return name;
    });

}  // namespace
