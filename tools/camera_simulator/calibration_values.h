#pragma once
#include <vector>

// The lens calibration a simulated camera records in its tag-7 record, in
// the record's own units.
namespace camera_sim {

enum class CameraKind { kSingleLens = 1, kDualLens = 2 };

// Centre and image-circle radius. Single-lens: pixels of a 1920 x 1080
// reference frame. Dual-lens: pixels of a 1920-wide dual-fisheye frame,
// lens 2's centre x measured within its half.
struct LensValues {
  float centre_x;
  float centre_y;
  float radius;
};

// Two points of one seam control line, in pixels of a 1920 x 960
// equirectangular reference image.
struct SeamEntry {
  float x0;
  float y0;
  float x1;
  float y1;
};

struct CalibrationValues {
  CameraKind kind = CameraKind::kDualLens;
  LensValues single_lens{960.0f, 540.0f, 540.0f};
  float field_of_view = 200.0f;  // degrees, full angle
  int curve_selector = 1;
  LensValues lens1{479.6f, 480.8f, 470.0f};
  LensValues lens2{481.3f, 479.4f, 469.0f};
  float radial_scale_base = 1.0f;
  std::vector<SeamEntry> seam_a;  // set A and set B have the same length (0 to 50)
  std::vector<SeamEntry> seam_b;
};

}  // namespace camera_sim
