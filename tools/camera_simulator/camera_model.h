#pragma once
#include "calibration_values.h"
#include "lens_optics.h"
#include "seam_warp.h"

// Where each lens of a simulated camera puts a direction in the recorded
// frame, and which direction each pixel of the frame sees. The frame
// geometry follows the way camera files are read: the record's centres and
// radii scaled to the frame (single precision for single-lens cameras, as
// their readers compute), centres truncated to whole pixels.
namespace camera_sim {

struct FramePoint {
  double x;
  double y;
};

// A unit vector in the scene: forward, right, up. A dual-lens camera's lens 1
// looks forward, lens 2 backward; a single-lens camera looks up.
struct WorldDirection {
  double forward;
  double right;
  double up;
};

class CameraModel {
 public:
  CameraModel(const CalibrationValues& values, int width, int height);
  bool valid() const { return curve_.valid(); }
  int lens_count() const { return dual_ ? 2 : 1; }

  // The frame position that lens (0 or 1) gives the direction (pol from its
  // axis, lon around it in the image plane, y downward).
  FramePoint project(int lens, LensDirection direction) const;
  // The lens and direction a frame pixel sees; false outside every lens's
  // image.
  bool unproject(FramePoint point, int& lens, LensDirection& direction) const;
  WorldDirection to_world(int lens, LensDirection direction) const;

 private:
  struct Lens {
    double centre_x;  // frame pixels, lens 2 including the half-frame offset
    double centre_y;
    double focal;     // frame pixels per unit of normalised image radius
    double max_pol;   // the widest angle the lens records
  };
  double profile_at(int lens, double lon) const;
  bool solve_seam_lens(FramePoint point, LensDirection& direction) const;

  bool dual_ = false;
  LensCurveModel curve_;
  double scale_base_ = 1;
  SeamWarp seam_;
  Lens lenses_[2] = {};
  int half_width_ = 0;
};

}  // namespace camera_sim
