/*
 * Turns an ffmpeg-style argument vector into a JobArguments, or into nothing plus an error text.
 * The vector is walked once from left to right: flags are handled on the spot, and an option that
 * takes a value is looked up in a table whose handler checks the value and stores it in the job.
 * The first plain word becomes the output path and ends the list. Whether input and output are
 * present is judged only after the walk, because options may come in any order.
 */
#include "libconvert/job_arguments.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" {
#include <libavutil/eval.h>
#include <libavutil/parseutils.h>
#include <libavutil/rational.h>
}

namespace convert {
namespace {

constexpr double kMaxBitRate = 1e9;  // 1 Gbit/s: far beyond any camera's stream
constexpr int kMaxRate = 1000;
constexpr int kMaxReferences = 16;
constexpr int kMaxBFrames = 16;
constexpr int kMaxThreads = 64;

// x264's presets, fastest first.
constexpr std::array<std::string_view, 10> kPresets = {
    "ultrafast", "superfast", "veryfast", "faster", "fast",
    "medium",    "slow",      "slower",   "veryslow", "placebo"};
constexpr std::array<std::string_view, 3> kProfiles = {"baseline", "main", "high"};

// Compares the text itself, not the pointers: the match is exact and case-sensitive, so "Main" is
// not "main".
template <std::size_t N>
bool is_one_of(const char* text, const std::array<std::string_view, N>& names) {
  for (std::string_view name : names)
    if (name == text) return true;
  return false;
}

// Takes a whole decimal number from low to high, both included. "8x" fails because end stops at
// the x, and "abc" because end never leaves the start.
std::optional<int> parse_int(const char* text, int low, int high) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  // strtol leaves errno alone on success, so a value left from an earlier call would make a good
  // number look overflowed.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // The range is checked while the value is still a long; the narrowing to int below cannot lose
  // anything.
  if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

// av_strtod applies the suffix: "4096k" gives 4096 * 1000 = 4096000. NaN and infinity are refused
// before the cast, which would be undefined for them; a fraction of a bit is cut off.
std::optional<std::int64_t> parse_bit_rate(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double value = av_strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value) || value < 1 || value > kMaxBitRate)
    return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// Keeps the rate as a fraction, so 30000/1001 stays exact. The job is touched only once the rate
// has passed, and kMaxRate itself is still allowed.
bool parse_rate(const char* text, JobArguments& job) {
  AVRational rate{0, 0};
  if (text == nullptr || av_parse_video_rate(&rate, text) < 0 || rate.num <= 0 || rate.den <= 0 ||
      av_cmp_q(rate, AVRational{kMaxRate, 1}) > 0)
    return false;
  job.rate_num = rate.num;
  job.rate_den = rate.den;
  return true;
}

// What one option does with its value; false for a malformed value.
using ValueHandler = bool (*)(const char* value, JobArguments& job);

struct ValueOption {
  const char* name;
  ValueHandler handle;
};

// The slot keeps its earlier value when the text is refused.
bool set_int(const char* value, int low, int high, int& slot) {
  const std::optional<int> parsed = parse_int(value, low, high);
  if (!parsed) return false;
  slot = *parsed;
  return true;
}

bool set_time(const char* value, std::int64_t& slot) {
  const std::optional<std::int64_t> parsed = parse_job_time(value);
  if (!parsed) return false;
  slot = *parsed;
  return true;
}

bool set_input(const char* value, JobArguments& job) {
  if (value == nullptr || !job.input.empty()) return false;  // one source only
  job.input = value;
  return true;
}

bool set_bit_rate(const char* value, JobArguments& job) {
  const std::optional<std::int64_t> parsed = parse_bit_rate(value);
  if (!parsed) return false;
  job.bit_rate = *parsed;
  return true;
}

bool set_profile(const char* value, JobArguments& job) {
  if (value == nullptr || !is_one_of(value, kProfiles)) return false;
  job.profile = value;
  return true;
}

bool set_preset(const char* value, JobArguments& job) {
  if (value == nullptr || !is_one_of(value, kPresets)) return false;
  job.preset = value;
  return true;
}

// A malformed turn is refused whatever the reason; the caller's own parser
// (the same one) tells its user why.
bool set_orient(const char* value, JobArguments& job) {
  std::string reason;
  return value != nullptr && stitch::parse_view_angles(value, job.orient, reason);
}

// Lambdas without captures convert to the plain function pointer ValueHandler. Spellings that
// share a handler write the same field, so with "-b:v 4M -b 2M" the later 2M counts.
const ValueOption kValueOptions[] = {
    {"-i", set_input},
    {"-ss", [](const char* v, JobArguments& job) { return set_time(v, job.start_us); }},
    {"-t", [](const char* v, JobArguments& job) { return set_time(v, job.duration_us); }},
    {"-b:v", set_bit_rate},
    {"-b", set_bit_rate},
    {"-r", [](const char* v, JobArguments& job) { return parse_rate(v, job); }},
    {"-profile:v", set_profile},
    {"-profile", set_profile},
    {"-preset", set_preset},
    {"-refs", [](const char* v, JobArguments& job) { return set_int(v, 1, kMaxReferences, job.refs); }},
    {"-bf", [](const char* v, JobArguments& job) { return set_int(v, 0, kMaxBFrames, job.b_frames); }},
    {"-threads", [](const char* v, JobArguments& job) { return set_int(v, 0, kMaxThreads, job.threads); }},
    {"-orient", set_orient},
};

const ValueOption* find_value_option(const char* name) {
  for (const ValueOption& option : kValueOptions)
    if (std::strcmp(option.name, name) == 0) return &option;
  return nullptr;
}

// A lone "-" is not an option here and so ends up as the output path.
bool looks_like_option(const char* text) { return text[0] == '-' && text[1] != '\0'; }

}  // namespace

// The final 1 makes av_parse_time read a duration instead of a date: "01:30" gives 90000000
// microseconds. A leading minus is refused up front, which also turns away "-0".
std::optional<std::int64_t> parse_job_time(const char* text) {
  if (text == nullptr || *text == '\0' || *text == '-') return std::nullopt;
  std::int64_t microseconds = 0;
  if (av_parse_time(&microseconds, text, 1) < 0 || microseconds < 0) return std::nullopt;
  return microseconds;
}

std::optional<JobArguments> parse_job_arguments(int argc, const char* const* argv,
                                                std::string& error) {
  if (argc < 1 || argv == nullptr) {
    error = "empty argument vector";
    return std::nullopt;
  }
  JobArguments job;
  bool have_output = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument == nullptr) {
      error = "argument " + std::to_string(i) + " is missing (null)";
      return std::nullopt;
    }
    if (have_output) {  // the output comes last
      error = "\"" + std::string(argument) + "\" after the output path";
      return std::nullopt;
    }
    if (std::strcmp(argument, "-d") == 0) {
      job.dewarp = true;
    } else if (std::strcmp(argument, "-y") == 0) {
      // Nothing to allow: an existing output is never replaced.
    } else if (const ValueOption* option = find_value_option(argument)) {
      // The next element is the value whatever it looks like: in "-ss -5" the "-5" reaches the
      // time parser, which refuses it.
      const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
      if (value == nullptr || !option->handle(value, job)) {
        error = std::string("bad or missing value for ") + argument;
        return std::nullopt;
      }
      // Steps over the value, which would otherwise be read as an option or the output path.
      ++i;
    } else if (looks_like_option(argument)) {
      error = std::string("unknown option ") + argument;
      return std::nullopt;
    } else {
      job.output = argument;
      have_output = true;
    }
  }
  // Also catches an empty path given to -i, which set_input lets through.
  if (job.input.empty()) {
    error = "no input (-i)";
    return std::nullopt;
  }
  if (!have_output || job.output.empty()) {
    error = "no output path";
    return std::nullopt;
  }
  return job;
}

}  // namespace convert
