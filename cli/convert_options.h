#pragma once
// The command line of nivaro-convert's conversion mode.
#include <optional>
#include <string>
#include <vector>

#include "stitch/view_rotation.h"

struct ConvertOptions {
  int rotation = 0;        // degrees the camera was held: 0, 90, 180, 270
  int qualitySelector = 1; // low 0, medium 1, high 2 (the converter's default is medium)
  std::string outputDirectory;  // empty: the converter's stored setting
  int startPercent = 0;  // trimmed range of a video, whole percent 0..100
  int endPercent = 100;
  int jobs = 0;              // files converted at once; 0: one for every two processors
  bool showProgress = true;  // --no-progress turns the progress display off
  std::vector<std::string> files;
  stitch::ViewAngles orient{};  // --orient YAW,PITCH,ROLL, after the rotation
};

// Parses argv[first..argc-1]: options may stand anywhere, "--" makes every
// later argument a file. An empty result with error set for a usage error
// (unknown option, bad value, no file). A value given twice: the last counts.
std::optional<ConvertOptions> ParseConvertOptions(int argc, char** argv, int first,
                                                  std::string& error);

inline constexpr int kMaxJobs = 64;
