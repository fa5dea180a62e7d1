/*
 * Finds a file's camera type by reading its calibration payload, decoding that into a table and
 * looking the type up there; the returned int is either the type or an error code.
 */
#include "stitch/calibration.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {

int get_camera_type(const char* path) {
  if (path == nullptr) return kErrNoCalibration;
  ByteBuffer payload;
  // An MP4 read that succeeds but yields nothing also falls through to the JPEG reader, whose own
  // failure shows only as a payload length of -1.
  if (read_mp4_user_data(path, payload) != kReadOk || payload.length <= 0) {
    read_jpeg_exif(path, payload);
  }
  CalibrationBlock block;
  switch (decode_calibration_block(payload, block)) {
    case CalibrationDecodeStatus::kOk:
      break;
    case CalibrationDecodeStatus::kDecryptionFailed:
      return kResultDecryptionFailed;
    case CalibrationDecodeStatus::kNoPayload:
    case CalibrationDecodeStatus::kNoMarker:
    case CalibrationDecodeStatus::kNoMemory:
    case CalibrationDecodeStatus::kEmptyText:
      return kErrNoCalibration;
  }
  std::int32_t camera_type = 0;
  if (!read_camera_type(block.table, camera_type)) return kErrUnknownCameraType;
  // A record holding any other number is refused just like an unreadable one.
  if (camera_type != kCameraSingleLens && camera_type != kCameraDualLens) {
    return kErrUnknownCameraType;
  }
  return camera_type;
}

}  // namespace stitch
