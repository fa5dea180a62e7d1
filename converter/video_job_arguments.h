#pragma once
// The ffmpeg-style argument vector the converter hands to the conversion
// library for one video, and the time texts in it. Shared by the converter
// window and nivaro-convert.
#include <cstdint>
#include <string>
#include <vector>

#include "stitch/view_rotation.h"

// "%02d:%02d:%02d" of milliseconds: hours (not wrapped), minutes, seconds;
// ".%03d" milliseconds follow when the time is not whole seconds.
std::string FormatJobTime(std::int64_t milliseconds);

// The trimmed range of a video of lengthMs milliseconds between startPercent
// and endPercent (0..100): start = s x L / 100, duration = (e - s) x L / 100,
// truncating, in 64 bits.
struct TrimTimes {
  std::string start;
  std::string duration;
};
TrimTimes TrimTimesOf(int startPercent, int endPercent, std::int64_t lengthMs);
// The same range on a timeline whose first leadMs come before the video's
// first frame (a player's, for a video that starts late): the times count
// from that frame, and what lies in the wait is dropped. leadMs 0 is the
// plain range.
TrimTimes TrimTimesOf(int startPercent, int endPercent, std::int64_t lengthMs,
                      std::int64_t leadMs);

// Quality index 0 "Low", 1 "Medium", anything else "High". A turn of the
// panorama adds "-orient" and its YAW,PITCH,ROLL before the output path; an
// unturned job's vector has no such option, so a library that does not know
// it still converts it.
struct VideoJobArguments {
  std::vector<std::string> arguments;  // element 0 is "ffmpeg", the last the output path
  int highQualityFlag = 0;
  // Pointers into arguments, for the library's (count, vector) call; valid
  // while this object lives unchanged.
  std::vector<const char*> Vector() const;
};
VideoJobArguments BuildVideoJobArguments(int qualityIndex, const TrimTimes& times,
                                         const std::string& sourcePath,
                                         const std::string& outputPath,
                                         const stitch::ViewAngles& orient = {});
