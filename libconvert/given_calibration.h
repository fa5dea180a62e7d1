#pragma once
#include "libconvert/convert_api.h"
#include "stitch/calibration_reader.h"

// The calibration a caller hands to synth_trans_calibrated, taken as the
// source's own block would be: its camera type and lens record go through
// the stitching engine's checks of a block's records.
namespace convert {

// The calibration given; camera_type 0 (none) when the camera type is
// neither 1 nor 2, the record is null, or its length is not the type's.
stitch::CameraCalibration given_calibration(const convert_calibration& given);

}  // namespace convert
