#pragma once
#include <cstdint>

#include "stitch/seam_correction.h"

// The lens calibration of the tag-7 record, decoded from its little-endian
// bytes into plain values.
namespace stitch {

// Camera type 1 (28 bytes): centre and image-circle radius in pixels of a
// frame 1080 lines high (1920 columns wide).
struct SingleLensCalibration {
  float centre_x;  // offset 16
  float centre_y;  // offset 20
  float radius;    // offset 24
};

// Camera type 2 (the first 1652 bytes): reference pixels are pixels of a
// dual-fisheye frame 1920 wide; lens 2's centre x is measured within its half.
struct DualLensCalibration {
  float field_of_view;       // degrees, full angle
  std::int32_t curve_selector;  // 0, 1 or 2
  float lens1_centre_x;
  float lens1_centre_y;
  float lens1_radius;
  float lens2_centre_x;
  float lens2_centre_y;
  float lens2_radius;
  float radial_scale_base;
  std::int32_t seam_count;   // control entries in use, 0 to 50
  SeamControlEntry seam_a[kMaxSeamEntries];
  SeamControlEntry seam_b[kMaxSeamEntries];
};

// Record lengths are checked by the caller: 28 bytes for the single-lens
// record, at least 1652 for the dual-lens one (a 1656-byte record carries 4
// bytes nobody reads).
SingleLensCalibration read_single_lens_calibration(const std::uint8_t* record);
DualLensCalibration read_dual_lens_calibration(const std::uint8_t* record);

// The inverse, for a calibration handed on as the camera stores it: the
// record's bytes (kSingleLensCalibrationSize or kDualLensCalibrationSize of
// them), the bytes nobody reads left zero.
void write_single_lens_calibration(const SingleLensCalibration& calibration, std::uint8_t* record);
void write_dual_lens_calibration(const DualLensCalibration& calibration, std::uint8_t* record);

}  // namespace stitch
