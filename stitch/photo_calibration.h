#pragma once
#include "stitch/calibration_reader.h"

// The calibration of a camera photo as the photo converter reads it: the
// camera type and that camera's lens record.
namespace stitch {

using PhotoCalibration = CameraCalibration;

// Reads the block from the photo's Exif segment. Returns the camera type (1
// or 2) with calibration filled, or: kErrNoCalibration (no path, no payload,
// no marker, no memory, empty base64 text), kResultDecryptionFailed,
// kPhotoErrTextRecord (tag 3 missing or longer than 36 bytes),
// kPhotoErrCameraType (tag 5 missing or neither 1 nor 2), kPhotoErrLensRecord
// (tag 7 missing or not 28 / 1652 / 1656 bytes for the type). calibration is
// only written on success. The result is kept by the caller rather than in
// process-wide state, so jobs never see each other's calibration.
int read_photo_calibration(const char* path, PhotoCalibration& calibration);

// read_photo_calibration's answer for a block already read from the
// photo's Exif segment.
int photo_calibration_of(const CalibrationReading& reading, PhotoCalibration& calibration);

}  // namespace stitch
