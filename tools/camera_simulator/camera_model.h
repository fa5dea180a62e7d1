#pragma once
#include "calibration_values.h"
#include "lens_optics.h"
#include "pose_angles.h"
#include "seam_warp.h"
#include "world_direction.h"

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

// How the camera was held: 0 (as built), 90, 180 or 270 degrees. Each is a
// rigid turn of the whole camera, chosen so that the converter's stitcher
// at that orientation turns the panorama upright again.
inline bool is_camera_orientation(int degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// Which reader's lens geometry the picture follows. The viewer reads a
// single-lens frame with the 10-pixel radius margin and the frame-shape
// centre rule, and scales dual-lens radii without rounding; the photo
// converter always crops 240 reference columns, takes the recorded radius,
// truncates dual-lens radii to whole pixels and, for upright cameras, picks
// the dual-lens radius profile by the corrected longitude.
enum class LensGeometry { kViewer, kConverter };

// The orientation turns the camera first; the angles then turn it so that
// the converter's unturned panorama at direction d shows the scene at
// Turn(angles)^-1 * d, which the converter's turn by the same angles undoes.
struct CameraPose {
  int orientation = 0;
  LensGeometry geometry = LensGeometry::kViewer;
  PoseAngles angles;
};

class CameraModel {
 public:
  CameraModel(const CalibrationValues& values, int width, int height, CameraPose pose = {});
  bool valid() const { return curve_.valid(); }
  int lens_count() const { return dual_ ? 2 : 1; }

  // The frame position that lens (0 or 1) gives the direction (pol from its
  // axis, lon around it in the image plane, y downward).
  FramePoint project(int lens, LensDirection direction) const;
  // The lens and direction a frame pixel sees; false outside every lens's
  // image.
  bool unproject(FramePoint point, int& lens, LensDirection& direction) const;
  WorldDirection to_world(int lens, LensDirection direction) const;
  // Whether some lens records the scene direction at least margin pixels
  // inside the frame and margin_degrees inside its widest angle.
  bool covers(const WorldDirection& direction, double margin, double margin_degrees) const;

 private:
  struct Lens {
    double centre_x;  // frame pixels, lens 2 including the half-frame offset
    double centre_y;
    double focal;     // frame pixels per unit of normalised image radius
    double max_pol;   // the widest angle the lens records
  };
  double profile_at(int lens, LensDirection direction, LensDirection seen) const;
  WorldDirection turn_to_pose(WorldDirection camera) const;
  WorldDirection turn_from_pose(WorldDirection world) const;
  // The orientation's turn, then the angles' (and back).
  WorldDirection camera_to_world(WorldDirection camera) const;
  WorldDirection world_to_camera(WorldDirection world) const;
  LensDirection lens_direction(int lens, WorldDirection camera) const;
  bool solve_seam_lens(FramePoint point, LensDirection& direction) const;

  bool dual_ = false;
  CameraPose pose_;
  PoseTurn turn_;
  int width_ = 0;
  int height_ = 0;
  LensCurveModel curve_;
  double scale_base_ = 1;
  SeamWarp seam_;
  Lens lenses_[2] = {};
  int half_width_ = 0;
};

}  // namespace camera_sim
