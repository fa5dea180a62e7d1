#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "stitch/view_rotation.h"

// The ffmpeg-style argument vector of one conversion, parsed into settings.
// convert_api.h lists the options and their meaning.
namespace convert {

inline constexpr std::int64_t kNoTime = -1;

struct JobArguments {
  bool dewarp = false;                   // -d
  std::string input;                     // -i
  std::string output;                    // the last element
  std::int64_t start_us = 0;             // -ss
  std::int64_t duration_us = kNoTime;    // -t; kNoTime: to the end
  std::int64_t bit_rate = 10'000'000;    // -b:v, bits per second
  int rate_num = 0;                      // -r as a fraction; 0/0: the source's frames
  int rate_den = 0;
  std::string profile = "main";          // -profile:v
  std::string preset;                    // -preset; empty: chosen by the quality flag
  int refs = 0;                          // -refs; 0: the preset's
  int b_frames = -1;                     // -bf; -1: the preset's
  int threads = 0;                       // -threads; 0: automatic
  stitch::ViewAngles orient{};           // -orient; all zero: the panorama unturned
};

// Parses argv[1..argc-1] (argv[0] is the program name). On success returns
// the settings; otherwise nothing, with error describing the first fault
// (unknown option, missing or malformed value, null element, repeated -i,
// a second or misplaced output, no -i, no output).
std::optional<JobArguments> parse_job_arguments(int argc, const char* const* argv,
                                                std::string& error);

// A time as -ss and -t take it, in microseconds; nothing when malformed or
// negative.
std::optional<std::int64_t> parse_job_time(const char* text);

}  // namespace convert
