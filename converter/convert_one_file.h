#pragma once
// One conversion request on its way down: the converter checks the source,
// names the output and runs the photo or the video job; the stitching
// engine and the conversion library do the work. nivaro-convert hands its
// files over one by one and only parses and reports.
#include <string>

#include "stitch/view_rotation.h"

#include "converter/source_check.h"

class VideoJob;

struct ConversionRequest {
  std::string sourcePath;       // narrow (UTF-8)
  std::string outputDirectory;  // ends with '/'; empty: the current directory
  int rotation = 0;             // degrees the camera was held: 0, 90, 180, 270
  int quality = 1;              // 0 low, 1 medium, anything else high
  int startPercent = 0;         // a video's trimmed range, whole percent 0..100
  int endPercent = 100;
  stitch::ViewAngles orient{};  // the panorama's turn after the rotation (all zero: none)
};

enum class ConversionEnd {
  kConverted,  // outputPath is complete
  kRefused,    // not a file the converter takes; message is the converter's refusal
  kFailed,     // message says why; no output left behind
  kStopped,    // the watch stopped the video job; its output is gone
};

struct ConversionOutcome {
  ConversionEnd end = ConversionEnd::kFailed;
  std::string outputPath;
  std::string message;
  // A failed photo's damage in words ("the photo is cut short: 412 of 1920
  // rows"), also the end of message; empty for any other end.
  std::string sourceDamage{};
};

// Watches a video while it converts, on the caller's thread: Begin before
// the job is posted, Tick about every kVideoWatchPeriodMs while it runs
// (to show its progress or stop it), End once it has ended.
class VideoConversionWatch {
 public:
  virtual ~VideoConversionWatch() = default;
  virtual void Begin() {}
  virtual void Tick(VideoJob& job) = 0;
  virtual void End(VideoJob& /*job*/) {}
};

inline constexpr int kVideoWatchPeriodMs = 100;

// A photo (by its first bytes, stitch::IsStillImageFile) goes through
// stitch_photo, a video through the video job with the length MediaInfo
// reports; watch may be null. Blocks until the file is done.
ConversionOutcome ConvertOneFile(const ConversionRequest& request, VideoConversionWatch* watch);

// The photo job alone, for a source its caller has already checked as a
// camera photo (the converter window checks at Start): the output named and
// held, stitch_photo, and on failure "This stitching is failed. (code N)"
// with the damage of the source or the system's reason for a failed write.
// source is the check's record: the job stitches from its calibration
// without reading the block again.
ConversionOutcome ConvertCheckedPhoto(const ConversionRequest& request,
                                      const CheckedCalibration& source);
