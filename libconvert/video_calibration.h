#pragma once
#include "stitch/lens_calibration.h"

// The calibration of a camera video: the block in the MP4's first udta box,
// read as the video lens maps read it.
namespace convert {

struct VideoCalibration {
  int camera_type = 0;                    // 1 single-lens, 2 dual-lens
  stitch::SingleLensCalibration single{};
  stitch::DualLensCalibration dual{};
};

// true with calibration filled when the file carries a block whose camera
// type is 1 or 2 and whose lens record has that type's length.
bool read_video_calibration(const char* path, VideoCalibration& calibration);

}  // namespace convert
