#pragma once
// The photo converter: one camera JPEG in, one equirectangular panorama
// JPEG out, synchronously on the caller's thread.
#include <string>

#include "stitch/photo_calibration.h"
#include "stitch/view_rotation.h"

namespace stitch {

// Quality selector: 0 gives JPEG quality 90, 1 gives 99, anything else 100.
inline constexpr int kPhotoQualityLow = 0;
inline constexpr int kPhotoQualityMedium = 1;
inline constexpr int kPhotoQualityHigh = 2;

// Result codes of stitch_photo besides the decoder's and encoder's own.
inline constexpr int kPhotoJobDone = 0;
inline constexpr int kPhotoJobNoCalibration = 1000;  // not camera type 1 or 2
inline constexpr int kPhotoJobCannotOpen = 1001;     // the source cannot be opened
// No memory, a size or orientation the stitcher refuses, or the output
// cannot be created.
inline constexpr int kPhotoJobRefused = 1004;

// Stitches source into a W x W/2 panorama at output (W = the photo's width
// rounded up to even). orientation is how the camera was held (0, 90, 180,
// 270); reserved has no effect. The output is written under a temporary
// name and renamed to output_path once complete, so a failed job leaves
// nothing behind; a file already at output_path (or one that appears there
// during the job) is never replaced: the job is refused. 0 on success, else a result code above or the
// JPEG codec's.
int stitch_photo(const char* source_path, const char* output_path, int orientation, int reserved,
                 int quality_selector);

// stitch_photo with the photo's calibration already read (a caller that
// checked the photo keeps what read_photo_calibration answered):
// camera_type is that answer, calibration its lens record.
int stitch_photo_with_calibration(const char* source_path, const char* output_path,
                                  int orientation, int reserved, int quality_selector,
                                  int camera_type, const PhotoCalibration& calibration);
// The same with the panorama turned by orient after the orientation (see
// view_rotation.h), in the one remap; all zero: the unturned job.
int stitch_photo_with_calibration(const char* source_path, const char* output_path,
                                  int orientation, int reserved, int quality_selector,
                                  int camera_type, const PhotoCalibration& calibration,
                                  const ViewAngles& orient);

// The system's error number (ENOSPC, EACCES, ...) of the last stitch_photo
// on this thread when it failed creating or writing its output; 0 after
// any other end.
int photo_output_error();

// Why the source of the last stitch_photo on this thread was refused, in
// words ("the photo is cut short: 412 of 1920 rows"); empty after a
// success or any failure that is not the source's damage.
const std::string& photo_failure_reason();

// The JPEG quality of a selector.
int photo_quality(int quality_selector);

}  // namespace stitch
