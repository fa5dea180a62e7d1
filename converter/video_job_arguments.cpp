/*
 * Turns a trim range given in percent into time texts, then joins them with the quality settings,
 * paths and view turn into one argument list. TrimTimesOf works the range out in milliseconds and
 * has FormatJobTime write it; BuildVideoJobArguments takes the finished texts as they are, and
 * Vector exposes the list as C pointers.
 */
#include "converter/video_job_arguments.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

std::string FormatJobTime(std::int64_t milliseconds) {
  char text[64];
  // 3725500 ms gives 01:02:05 here and .500 from the step below; 3725000 ms stays at 01:02:05.
  int length = std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64,
                             milliseconds / 3600000, (milliseconds / 60000) % 60,
                             (milliseconds / 1000) % 60);
  // Whole seconds alone would cut up to a second off the end of the range
  // (all of a 90.5 s video but its last half second).
  if (const std::int64_t fraction = milliseconds % 1000; fraction != 0 && length > 0)
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03" PRId64,
                  fraction);
  return text;
}

TrimTimes TrimTimesOf(int startPercent, int endPercent, std::int64_t lengthMs) {
  return TrimTimesOf(startPercent, endPercent, lengthMs, 0);
}

TrimTimes TrimTimesOf(int startPercent, int endPercent, std::int64_t lengthMs,
                      std::int64_t leadMs) {
  const std::int64_t start = std::int64_t{startPercent} * lengthMs / 100;
  // Multiplying before dividing keeps the precision: 33 to 66 percent of 999 ms lasts 329 ms,
  // where dividing first would give 297.
  const std::int64_t duration = std::int64_t{endPercent - startPercent} * lengthMs / 100;
  const std::int64_t lead = std::max<std::int64_t>(0, leadMs);
  const std::int64_t videoStart = std::max<std::int64_t>(0, start - lead);
  // For 10 to 50 percent of 10000 ms with a lead of 2000, the range 1000..5000 becomes 0..3000. A
  // range wholly inside the lead comes out empty, not negative.
  const std::int64_t videoEnd = std::max(videoStart, start + duration - lead);
  return {FormatJobTime(videoStart), FormatJobTime(videoEnd - videoStart)};
}

VideoJobArguments BuildVideoJobArguments(int qualityIndex, const TrimTimes& times,
                                         const std::string& sourcePath,
                                         const std::string& outputPath,
                                         const stitch::ViewAngles& orient) {
  VideoJobArguments job;
  // The list ends on -b:v, so each quality branch has to begin with the bit rate.
  job.arguments = {"ffmpeg", "-d", "-ss", times.start, "-i", sourcePath, "-t", times.duration, "-b:v"};
  if (qualityIndex == 0) {
    job.arguments.insert(job.arguments.end(), {"4096k", "-r", "15", "-profile:v", "main", "-preset",
                                               "veryfast", "-refs", "1", "-bf", "0"});
  } else if (qualityIndex == 1) {
    job.arguments.insert(job.arguments.end(), {"10000k", "-profile:v", "main", "-preset",
                                               "veryfast", "-refs", "2", "-bf", "1"});
  } else {
    job.arguments.push_back("20000k");
    job.highQualityFlag = 1;
  }
  if (stitch::turns(orient))
    job.arguments.insert(job.arguments.end(), {"-orient", stitch::view_angles_text(orient)});
  job.arguments.push_back(outputPath);
  return job;
}

std::vector<const char*> VideoJobArguments::Vector() const {
  std::vector<const char*> vector;
  vector.reserve(arguments.size());
  // No null pointer closes the vector; its size is the count to pass.
  for (const std::string& argument : arguments) vector.push_back(argument.c_str());
  return vector;
}
