#pragma once
// LevelDrag: the preview's level tool turning the picture under the
// pointer. A drag started at a point of the preview's surface gives, at
// every later point, the turn (stitch::ViewAngles) to show, so the picture
// follows the pointer as if grabbed:
//   - a plain drag: right moves the picture right, so forward (yaw)
//     decreases, the centre then showing what was left of it; down moves
//     the picture down, so pitch increases, the centre then showing what
//     was above it. The angle is the one the pointed-at point of the
//     panorama's sphere lies at seen from the sphere's centre (the view is
//     a pinhole of the view's field of view over the surface's longer side,
//     as the renderer's square viewport has it, whose eye may sit off the
//     centre): on the centre lines the point grabbed stays under the
//     pointer;
//   - with Shift: the picture turns about the surface's centre by the angle
//     the pointer swept round it; clockwise on the screen is roll > 0
//     (roll turns the picture clockwise).
// The turn is always computed from the drag's start, so the fields'
// rounding never adds up over a drag.
#include "stitch/view_rotation.h"

namespace converter {

enum class LevelDragKind {
  kForwardAndPitch,  // a plain drag
  kRoll,             // Shift held (pressed or released mid-drag, the drag goes on from there)
};

// A point on the surface in pixels, x to the right and y down.
struct SurfacePoint {
  double x = 0.0;
  double y = 0.0;
};

// What the drag needs of the view: the surface's size, the vertical field
// of view of its square viewport in degrees, and how far the eye sits
// behind the sphere's centre, in radii (0: at the centre; the Sphere view
// looks from outside, through the culled near side, at the far wall).
struct LevelDragView {
  int width = 0;
  int height = 0;
  double fovDegrees = 0.0;
  double eyeDistance = 0.0;
};

class LevelDrag {
 public:
  // The drag starts at point on a picture turned by start.
  LevelDrag(LevelDragKind kind, const stitch::ViewAngles& start, SurfacePoint point,
            const LevelDragView& view);

  // The turn that keeps the grabbed picture under the pointer at point:
  // forward and roll within (-180, 180], pitch within [-90, 90].
  stitch::ViewAngles TurnAt(SurfacePoint point) const;

  LevelDragKind Kind() const { return kind_; }

 private:
  LevelDragKind kind_;
  stitch::ViewAngles start_;
  SurfacePoint startPoint_;
  LevelDragView view_;
};

}  // namespace converter
