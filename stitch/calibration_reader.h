#pragma once
#include <cstdint>

#include "stitch/calibration.h"
#include "stitch/lens_calibration.h"

// The one reader of a file's calibration block: the payload from its
// carrier, the decoded block, and the checks every entry point shares (the
// camera type's value, the lens record of the type's length). Each entry
// point reads the block once here and maps what it found to its own result
// codes, in its own order.
namespace stitch {

// Where the block is looked for: a video's first udta box, a photo's Exif
// segment, or (as get_camera_type does) the MP4 carrier and then the JPEG.
enum class CarrierKind { kMp4, kJpeg, kMp4ThenJpeg };

// The lens record of a camera file, decoded for its camera type.
struct CameraCalibration {
  int camera_type = 0;             // kCameraSingleLens or kCameraDualLens; 0: none
  SingleLensCalibration single{};  // camera type 1
  DualLensCalibration dual{};      // camera type 2 (the first 1652 bytes)
};

// One read of a block. status is kOk only with a payload; block is filled
// only then.
struct CalibrationReading {
  bool path_given = false;
  bool payload_found = false;  // the carrier gave a payload of at least one byte
  CarrierKind found_in = CarrierKind::kMp4;  // kMp4 or kJpeg, when payload_found
  CalibrationDecodeStatus status = CalibrationDecodeStatus::kNoPayload;
  CalibrationBlock block;
};

// Reads path's payload from carrier and decodes it (a null path reads
// nothing).
void read_calibration_block(const char* path, CarrierKind carrier, CalibrationReading& reading);

// get_camera_type's value for a reading: 1 or 2, kResultDecryptionFailed,
// kErrNoCalibration (no path, payload, marker, memory or base64 text) or
// kErrUnknownCameraType (tag 5 missing or neither 1 nor 2).
int camera_type_of(const CalibrationReading& reading);

// The tag-5 value when it is a known camera type (1 or 2).
bool read_known_camera_type(const CalibrationRecordTable& table, std::int32_t& camera_type);

// The tag-7 record when it has camera_type's length (28 bytes for a
// single-lens camera, 1652 or 1656 for a dual-lens one), else null (also
// for any other camera type).
const CalibrationRecord* find_fitting_lens_record(const CalibrationRecordTable& table,
                                                  std::int32_t camera_type);

// The camera type and its decoded lens record; false (calibration left
// alone) unless the type is known and its lens record fits.
bool read_lens_calibration(const CalibrationRecordTable& table, CameraCalibration& calibration);

}  // namespace stitch
