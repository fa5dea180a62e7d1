/*
 * Pulls the lens calibration out of a camera video's MP4 user data in stages: raw payload, decoded
 * block, camera type, lens record. A stage that fails returns false before calibration is written,
 * so the caller's struct then stays as it was.
 */
#include "libconvert/video_calibration.h"

#include <cstdint>

#include "stitch/calibration.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace convert {
namespace {

bool lens_record_fits(const stitch::CalibrationRecord* record, std::int32_t camera_type) {
  if (record == nullptr) return false;
  if (camera_type == stitch::kCameraSingleLens)
    return record->length == stitch::kSingleLensCalibrationSize;
  return record->length == stitch::kDualLensCalibrationSize ||
         record->length == stitch::kDualLensCalibrationPaddedSize;
}

}  // namespace

bool read_video_calibration(const char* path, VideoCalibration& calibration) {
  if (path == nullptr) return false;
  stitch::ByteBuffer payload;
  if (stitch::read_mp4_user_data(path, payload) != stitch::kReadOk || payload.length <= 0)
    return false;
  stitch::CalibrationBlock block;
  if (stitch::decode_calibration_block(payload, block) != stitch::CalibrationDecodeStatus::kOk)
    return false;
  std::int32_t camera_type = 0;
  if (!stitch::read_camera_type(block.table, camera_type) ||
      (camera_type != stitch::kCameraSingleLens && camera_type != stitch::kCameraDualLens))
    return false;
  const stitch::CalibrationRecord* lens =
      stitch::find_calibration_record(block.table, stitch::kTagLensCalibration);
  // The readers below get only the data pointer and no length, so this check has to come before
  // them.
  if (!lens_record_fits(lens, camera_type)) return false;
  calibration.camera_type = camera_type;
  // Only the member for camera_type is filled; the other keeps what the caller had in it.
  if (camera_type == stitch::kCameraSingleLens)
    calibration.single = stitch::read_single_lens_calibration(lens->data);
  else
    calibration.dual = stitch::read_dual_lens_calibration(lens->data);
  return true;
}

}  // namespace convert
