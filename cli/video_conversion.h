#pragma once
// nivaro-convert's video job: the converter's argument vector run through
// the conversion library (libconvert.so, loaded by name), with progress on
// standard error and Ctrl-C as the Stop button.
#include <string>

enum class VideoConversionOutcome {
  kConverted,  // outputPath is complete
  kFailed,     // message says why; no output left behind
  kStopped,    // Ctrl-C: the run was stopped and its output deleted
};

// Converts sourcePath into outputPath: rotation in degrees (0, 90, 180,
// 270), quality index 0 low, 1 medium, other high, the trimmed range in
// whole percent of the length MediaInfo reports. message gets "Failed to
// create output file." (library result -1013), "Failed to convert(errno=N)."
// (any other result N), "stopped", or why the library or the length could
// not be had.
VideoConversionOutcome ConvertVideo(const std::string& sourcePath, const std::string& outputPath,
                                    int rotation, int qualityIndex, int startPercent,
                                    int endPercent, std::string& message);
