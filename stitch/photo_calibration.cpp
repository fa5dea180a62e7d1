/*
 * Reads the Exif payload, decodes it into a table of tagged records and checks text, camera type
 * and lens record in that order, so the first failing check decides the code returned.
 */
#include "stitch/photo_calibration.h"

#include "stitch/calibration.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

// Any type but single-lens is measured as dual-lens, so the type must be validated before this
// call.
bool lens_record_fits(const CalibrationRecord* record, std::int32_t camera_type) {
  if (record == nullptr) return false;
  if (camera_type == kCameraSingleLens) return record->length == kSingleLensCalibrationSize;
  return record->length == kDualLensCalibrationSize ||
         record->length == kDualLensCalibrationPaddedSize;
}

}  // namespace

int read_photo_calibration(const char* path, PhotoCalibration& calibration) {
  if (path == nullptr) return kErrNoCalibration;
  ByteBuffer payload;
  // The result is not looked at here; the decoding below judges whatever payload holds.
  read_jpeg_exif(path, payload);
  CalibrationBlock block;
  switch (decode_calibration_block(payload, block)) {
    case CalibrationDecodeStatus::kOk:
      break;
    case CalibrationDecodeStatus::kDecryptionFailed:
      return kResultDecryptionFailed;
    default:
      return kErrNoCalibration;
  }
  // The text record is checked before the type's value: a block of an
  // unknown camera without text reports the text.
  const CalibrationRecord* text = find_calibration_record(block.table, kTagText);
  if (text == nullptr || text->length > kMaxTextRecordLength) return kPhotoErrTextRecord;
  std::int32_t camera_type = 0;
  // The value is compared only once the read has succeeded.
  if (!read_camera_type(block.table, camera_type) ||
      (camera_type != kCameraSingleLens && camera_type != kCameraDualLens))
    return kPhotoErrCameraType;
  const CalibrationRecord* lens = find_calibration_record(block.table, kTagLensCalibration);
  if (!lens_record_fits(lens, camera_type)) return kPhotoErrLensRecord;

  // Writing starts after the last check, so a failure leaves the caller's struct untouched. The
  // lens struct of the other camera type is not written.
  calibration.camera_type = camera_type;
  if (camera_type == kCameraSingleLens)
    calibration.single = read_single_lens_calibration(lens->data);
  else
    calibration.dual = read_dual_lens_calibration(lens->data);
  return camera_type;
}

}  // namespace stitch
