/*
 * Turns a calibration block into the camera type or a code for the first check it failed; starting
 * from a path only puts the JPEG read in front of the same checks.
 */
#include "stitch/photo_calibration.h"

#include "stitch/calibration_reader.h"
#include "stitch/result_codes.h"

namespace stitch {

int read_photo_calibration(const char* path, PhotoCalibration& calibration) {
  CalibrationReading reading;
  read_calibration_block(path, CarrierKind::kJpeg, reading);
  return photo_calibration_of(reading, calibration);
}

int photo_calibration_of(const CalibrationReading& reading, PhotoCalibration& calibration) {
  switch (reading.status) {
    case CalibrationDecodeStatus::kOk:
      break;
    case CalibrationDecodeStatus::kDecryptionFailed:
      return kResultDecryptionFailed;
    default:
      return kErrNoCalibration;
  }
  const CalibrationRecordTable& table = reading.block.table;
  // The text record is checked before the type's value: a block of an
  // unknown camera without text reports the text.
  const CalibrationRecord* text = find_calibration_record(table, kTagText);
  if (text == nullptr || text->length > kMaxTextRecordLength) return kPhotoErrTextRecord;
  std::int32_t camera_type = 0;
  // The type is read before the lens record because the record's fit depends on it.
  if (!read_known_camera_type(table, camera_type)) return kPhotoErrCameraType;
  if (find_fitting_lens_record(table, camera_type) == nullptr) return kPhotoErrLensRecord;
  // Reached only when all checks have passed, so a failure code leaves the caller's calibration
  // untouched.
  read_lens_calibration(table, calibration);
  return camera_type;
}

}  // namespace stitch
