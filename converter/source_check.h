#pragma once
// The converter's check of a chosen file before Start: a camera file whose
// calibration builds lens maps for its frame size.
#include <string>

#include "stitch/panorama_source.h"

enum class SourceCheck {
  kReady = 0,
  kMapCheckFailed = 1,   // the map builder refused the calibration or size
  kNotCameraFile = 2,    // camera type neither 1 nor 2
  kDamaged = 3,          // a video cut short or without a whole index
  kNoMemory = -1,
};

// What the jobs need of a checked file's record: the photo job's reader's
// answer (a photo's camera type, or its failure code) and the lens record.
struct CheckedCalibration {
  int result = 0;
  stitch::CameraCalibration calibration;
};
CheckedCalibration CheckedCalibrationOf(const stitch::PanoramaSourceRecord& record);

// path is UTF-8 (the engine's narrow form); photo tells photo from video.
SourceCheck PrepareSource(const std::string& path, bool photo);
// The same, keeping what was read: record holds the file's camera type,
// frame size, calibration and lens maps (the block deciphered once). A
// damaged video is refused before its block is read (record then reset).
SourceCheck PrepareSource(const std::string& path, bool photo,
                          stitch::PanoramaSourceRecord& record);

// PrepareSource for a photo when MediaInfo cannot be had: the frame size
// comes from the JPEG's own header instead.
SourceCheck PreparePhotoWithoutMediaInfo(const std::string& path);
SourceCheck PreparePhotoWithoutMediaInfo(const std::string& path,
                                         stitch::PanoramaSourceRecord& record);

// The message for a file that is not ready: "This file is damaged or
// incomplete: <reason>" for a damaged video, "This file is already
// stitched." for a video carrying spherical metadata, else "This file is
// not captured by a qualified camera!".
std::string SourceRefusalText(const std::string& path, bool photo);

// The message for an MP4 cut short or without a whole index: "This file is
// damaged or incomplete: it has no index (moov box)."; empty when the file
// is no MP4 or is whole.
std::string VideoDamageText(const std::string& path);

// The message for a chosen file that cannot be read at all, naming the
// system's reason: "Cannot open \"<path>\": No such file or directory.";
// empty when the file can be read.
std::string SourceReadProblemText(const std::string& path);

// The message for a JPEG cut short or with corrupt data, naming the damage
// as a damaged video's is named: "This file is damaged or incomplete: the
// photo is cut short: 412 of 1920 rows."; empty when the file is no JPEG
// or is intact.
std::string PhotoDamageText(const std::string& path);
