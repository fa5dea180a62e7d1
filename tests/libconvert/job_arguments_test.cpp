// The library's reading of the argument vector: every column the converter
// builds, ffmpeg's other spellings of the same options, and the vectors it
// must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/video_job_arguments.h"
#include "libconvert/job_arguments.h"
#include "libconvert/video_encoder.h"

namespace {

// Hands the vector over with its size as the count, so no terminating null is needed. A refusal
// must also leave an error text: every test that expects an empty result through this helper
// checks that too, and a silent refusal fails even where the refusal itself was expected.
std::optional<convert::JobArguments> parse(const std::vector<const char*>& vector) {
  std::string error;
  auto job = convert::parse_job_arguments(static_cast<int>(vector.size()), vector.data(), error);
  if (!job) {
    EXPECT_FALSE(error.empty());
  }
  return job;
}

std::optional<convert::JobArguments> parse(const VideoJobArguments& built) {
  return parse(built.Vector());
}

TEST(JobArguments, ReadsEveryColumnTheConverterBuilds) {
  // The trim runs from 10 % to 20 % of 3,723,000 ms. The library should get a start and a length,
  // not an end: 20 % minus 10 % is again 372.3 s, hence the two equal expectations below.
  const TrimTimes times = TrimTimesOf(10, 20, 3'723'000);  // 01:02:03 long
  struct Column {
    int quality;
    std::int64_t bit_rate;
    int rate_num;  // 0: the source's
    std::string preset;
    int refs;
    int b_frames;
    std::string effective_preset;  // with the quality flag the column sets
  };
  // An empty preset, 0 refs and -1 B-frames stand for options the column leaves out. B-frames need
  // -1 because 0 is a real setting, as in the first row; 0 can mark absent refs since "-refs 0" is
  // refused. Quality 7 expects the same as quality 2.
  const Column columns[] = {
      {0, 4'096'000, 15, "veryfast", 1, 0, "veryfast"},
      {1, 10'000'000, 0, "veryfast", 2, 1, "veryfast"},
      {2, 20'000'000, 0, "", 0, -1, "medium"},
      {7, 20'000'000, 0, "", 0, -1, "medium"},
  };
  for (const Column& column : columns) {
    // The spaces in both paths show that each vector element is taken whole and not split again.
    const VideoJobArguments built =
        BuildVideoJobArguments(column.quality, times, "/videos/a b.mp4", "/out/a b_Nivaro360_1.mp4");
    const auto job = parse(built);
    ASSERT_TRUE(job) << "quality " << column.quality;
    EXPECT_TRUE(job->dewarp);
    EXPECT_EQ(job->input, "/videos/a b.mp4");
    EXPECT_EQ(job->output, "/out/a b_Nivaro360_1.mp4");
    EXPECT_EQ(job->start_us, 372'300'000);  // 10 % of 3723 s: 00:06:12.300
    EXPECT_EQ(job->duration_us, 372'300'000);
    EXPECT_EQ(job->bit_rate, column.bit_rate);
    EXPECT_EQ(job->rate_num, column.rate_num);
    // With no rate in the vector only the zero numerator counts, so the denominator is left
    // unchecked.
    if (column.rate_num > 0) {
      EXPECT_EQ(job->rate_den, 1);
    }
    EXPECT_EQ(job->profile, "main");
    EXPECT_EQ(job->preset, column.preset);
    EXPECT_EQ(job->refs, column.refs);
    EXPECT_EQ(job->b_frames, column.b_frames);
    // The preset used depends on the parsed options and on the quality flag, which travels outside
    // the vector. Where the vector names no preset, "medium" has to come from this call.
    EXPECT_EQ(convert::encoder_preset(*job, built.highQualityFlag != 0), column.effective_preset);
  }
}

TEST(JobArguments, AcceptsFfmpegsOtherSpellings) {
  // Here -ss follows -i, and -b and -profile stand without their stream suffix. "1:30.5" is 60 +
  // 30.5 s, so 90,500,000 microseconds; the M of "4M" is decimal, 4,000,000 and not 4 x 1,048,576.
  const auto job = parse({"ffmpeg", "-y", "-i", "in.mp4", "-ss", "1:30.5", "-t", "90", "-b", "4M",
                          "-profile", "high", "-r", "30000/1001", "-threads", "3", "-preset",
                          "ultrafast", "out.mp4"});
  ASSERT_TRUE(job);
  EXPECT_FALSE(job->dewarp);
  EXPECT_EQ(job->start_us, 90'500'000);
  EXPECT_EQ(job->duration_us, 90'000'000);
  EXPECT_EQ(job->bit_rate, 4'000'000);
  EXPECT_EQ(job->profile, "high");
  EXPECT_EQ(job->rate_num, 30000);
  EXPECT_EQ(job->rate_den, 1001);
  EXPECT_EQ(job->threads, 3);
  EXPECT_EQ(job->preset, "ultrafast");

  // Only input and output are given, so these are the values the parser fills in itself: a start
  // of zero, the kNoTime marker for the length, and a rate of 0, meaning the source's.
  const auto defaults = parse({"ffmpeg", "-i", "in.mp4", "out.mp4"});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->start_us, 0);
  EXPECT_EQ(defaults->duration_us, convert::kNoTime);
  EXPECT_EQ(defaults->profile, "main");
  EXPECT_EQ(defaults->rate_num, 0);
}

// The panorama's turn: YAW,PITCH,ROLL as the converter writes it and as a
// user may type it; the last of two counts; none leaves it unturned.
TEST(JobArguments, ReadsTheTurn) {
  struct Case {
    std::vector<const char*> options;  // between -i in.mp4 and the output
    stitch::ViewAngles orient;
  };
  // Blanks around a number and exponents are accepted, and angles past a full turn are kept as
  // typed: -720 isn't wrapped to 0. The comparison is exact, which works because fractions such as
  // 1.5, -0.25 and 90.5 have exact binary forms.
  const Case cases[] = {
      {{}, {0, 0, 0}},
      {{"-orient", "30,-12,7"}, {30, -12, 7}},
      {{"-orient", " 1.5 , 0 ,-0.25 "}, {1.5, 0, -0.25}},
      {{"-orient", "-720,90.5,1e1"}, {-720, 90.5, 10}},
      {{"-orient", "0,0,0"}, {0, 0, 0}},
      {{"-orient", "10,0,0", "-orient", "0,0,4"}, {0, 0, 4}},
      {{"-orient", "0,0,4", "-b:v", "4096k"}, {0, 0, 4}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> vector = {"ffmpeg", "-d", "-i", "in.mp4"};
    vector.insert(vector.end(), c.options.begin(), c.options.end());
    vector.push_back("out.mp4");
    const auto job = parse(vector);
    // The case without options has no element 1 to show, so the message must test for that first.
    ASSERT_TRUE(job) << (c.options.empty() ? "none" : c.options[1]);
    EXPECT_EQ(job->orient, c.orient) << (c.options.empty() ? "none" : c.options[1]);
    EXPECT_EQ(job->output, "out.mp4");
  }
  // The converter's vector with a turn reads back as that turn.
  const stitch::ViewAngles turn{30, -12, 7.25};
  const auto built = parse(BuildVideoJobArguments(1, TrimTimesOf(0, 100, 2000), "in.mp4",
                                                  "out.mp4", turn));
  ASSERT_TRUE(built);
  EXPECT_EQ(built->orient, turn);
  EXPECT_EQ(built->output, "out.mp4");
}

TEST(JobArguments, RefusesAMalformedTurn) {
  // This vector differs from those in the loop only in the value, so their refusals can be put
  // down to the value alone.
  ASSERT_TRUE(parse({"ffmpeg", "-d", "-i", "in.mp4", "-orient", "30,-12,7", "out.mp4"}))
      << "the same vector with a well-formed turn";
  // Several of these would pass a bare strtod: it reads "nan", "inf" and the hexadecimal "0x10",
  // stops quietly before the x of "7x", and turns 1e999 into infinity.
  const char* const refused[] = {"",        "30,-12",  "30,-12,7,1", "a,b,c",   "30;-12;7",
                                 "30,,7",   "nan,0,0", "0,inf,0",    "0,0,1e999", "30,-12,7x",
                                 "0x10,0,0"};
  for (const char* value : refused) {
    EXPECT_FALSE(parse({"ffmpeg", "-d", "-i", "in.mp4", "-orient", value, "out.mp4"}))
        << '"' << value << '"';
  }
  EXPECT_FALSE(parse({"ffmpeg", "-d", "-i", "in.mp4", "out.mp4", "-orient", "0,0,4"}))
      << "after the output";
  EXPECT_FALSE(parse({"ffmpeg", "-d", "-i", "in.mp4", "-orient"})) << "no value";
  // Here the value's place exists but holds null, unlike the line above, where the vector ends
  // after the option.
  EXPECT_FALSE(parse({"ffmpeg", "-d", "-i", "in.mp4", "-orient", nullptr, "out.mp4"}));
}

TEST(JobArguments, TimesInEveryForm) {
  struct Case {
    const char* text;
    std::int64_t microseconds;  // -1: refused
  };
  // Hours have no upper limit of two digits: "100:00:00" is 360,000 s. Minutes do stop at 59 when
  // hours are given, so "00:61:00" is refused. A trailing blank is refused too, though -orient
  // tolerates blanks.
  const Case cases[] = {
      {"00:00:00", 0},           {"00:01:30", 90'000'000},  {"01:02:03", 3'723'000'000},
      {"100:00:00", 360'000'000'000}, {"02:03", 123'000'000}, {"7", 7'000'000},
      {"1.25", 1'250'000},       {"00:00:01.5", 1'500'000}, {"250ms", 250'000},
      {"", -1},                  {"-00:00:01", -1},         {"-5", -1},
      {"1:2:x", -1},             {"00:61:00", -1},          {"abc", -1},
      {"00:00:01 ", -1},
  };
  for (const Case& c : cases) {
    const std::optional<std::int64_t> parsed = convert::parse_job_time(c.text);
    if (c.microseconds < 0) {
      EXPECT_FALSE(parsed) << '"' << c.text << '"';
    } else {
      // Must stop the test on failure, since the next line dereferences the optional.
      ASSERT_TRUE(parsed) << '"' << c.text << '"';
      EXPECT_EQ(*parsed, c.microseconds) << '"' << c.text << '"';
    }
  }
}

TEST(JobArguments, RefusesBrokenVectors) {
  const std::vector<std::vector<const char*>> refused = {
      {"ffmpeg", "-d", "-i", "in.mp4", "-x", "out.mp4"},               // unknown option
      {"ffmpeg", "-d", "-i", "in.mp4", "-vf", "scale=2:2", "out.mp4"}, // not ours
      {"ffmpeg", "-d", "-ss", "00:0a:00", "-i", "in.mp4", "out.mp4"},  // malformed time
      {"ffmpeg", "-d", "-i", "in.mp4", "-t", "-00:00:01", "out.mp4"},  // negative length
      {"ffmpeg", "-d", "-i", "in.mp4", "-t"},                         // value missing at the end
      {"ffmpeg", "-d", "-ss", "00:00:00", "out.mp4"},                 // no -i
      {"ffmpeg", "-d", "-i", "in.mp4"},                               // no output
      {"ffmpeg", "-d", "-i", "in.mp4", "-i", "other.mp4", "out.mp4"}, // two inputs
      {"ffmpeg", "-d", "-i", "in.mp4", "out.mp4", "-b:v", "4096k"},   // output not last
      {"ffmpeg", "-d", "-i", "in.mp4", "a.mp4", "b.mp4"},             // two outputs
      {"ffmpeg", "-d", "-i", nullptr, "out.mp4"},                     // a path that did not convert
      {"ffmpeg", "-d", "-i", "in.mp4", nullptr},
      {"ffmpeg", "-i", "in.mp4", "-b:v", "fast", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-b:v", "0", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-r", "0", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-r", "-15", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-profile:v", "high10", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-preset", "quick", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-refs", "0", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-bf", "17", "out.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-bf", "1x", "out.mp4"},
      {"ffmpeg", "-i", "", "out.mp4"},
  };
  for (const auto& vector : refused) {
    std::string shown;
    // Building a std::string from a null pointer is undefined, and some of these vectors hold one.
    for (const char* element : vector) shown += std::string(element ? element : "(null)") + " ";
    EXPECT_FALSE(parse(vector)) << shown;
  }
  std::string error;
  // Calls the parser directly to pass a zero count with a null array: it must refuse before
  // reading any element.
  EXPECT_FALSE(convert::parse_job_arguments(0, nullptr, error));
}

}  // namespace
