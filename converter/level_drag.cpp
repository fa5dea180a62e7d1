#include "converter/level_drag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace converter {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// Round the centre the swept angle jumps about: a pointer this close to it
// does not turn the picture.
constexpr double kRollDeadRadius = 4.0;

double WrappedDegrees(double degrees) {
  const double wrapped = std::remainder(degrees, 360.0);
  return wrapped == -180.0 ? 180.0 : wrapped;
}

// The angle, seen from the sphere's centre, of the far-wall point that a
// pixel offset from the surface's centre along one of its axes shows: the
// eye's ray at angle t from the axis leaves the eye at distance d behind
// the centre and meets the unit sphere's far wall. A ray past the outline
// is taken at the outline.
double RayAngle(double offsetPixels, const LevelDragView& view) {
  const double side = std::max(view.width, view.height);
  if (side <= 0.0) return 0.0;
  const double halfFov = view.fovDegrees / 2.0 / kDegreesPerRadian;
  const double t = std::atan(offsetPixels * 2.0 * std::tan(halfFov) / side);
  const double d = std::max(view.eyeDistance, 0.0);
  // |(0, -d) + s (sin t, cos t)| = 1, the far root.
  const double along = d * std::cos(t);
  const double s = along + std::sqrt(std::max(along * along - d * d + 1.0, 0.0));
  return std::atan2(s * std::sin(t), s * std::cos(t) - d) * kDegreesPerRadian;
}

// The angle of point round the surface's centre, clockwise on the screen
// (y down), in degrees.
double AngleRoundCentre(SurfacePoint point, const LevelDragView& view) {
  return std::atan2(point.y - view.height / 2.0, point.x - view.width / 2.0) * kDegreesPerRadian;
}

bool NearCentre(SurfacePoint point, const LevelDragView& view) {
  return std::hypot(point.x - view.width / 2.0, point.y - view.height / 2.0) < kRollDeadRadius;
}

}  // namespace

LevelDrag::LevelDrag(LevelDragKind kind, const stitch::ViewAngles& start, SurfacePoint point,
                     const LevelDragView& view)
    : kind_(kind), start_(start), startPoint_(point), view_(view) {}

stitch::ViewAngles LevelDrag::TurnAt(SurfacePoint point) const {
  stitch::ViewAngles turn = start_;
  if (kind_ == LevelDragKind::kRoll) {
    if (NearCentre(point, view_) || NearCentre(startPoint_, view_)) return start_;
    turn.roll += AngleRoundCentre(point, view_) - AngleRoundCentre(startPoint_, view_);
  } else {
    const double cx = view_.width / 2.0;
    const double cy = view_.height / 2.0;
    turn.yaw -= RayAngle(point.x - cx, view_) - RayAngle(startPoint_.x - cx, view_);
    turn.pitch += RayAngle(point.y - cy, view_) - RayAngle(startPoint_.y - cy, view_);
  }
  turn.yaw = WrappedDegrees(turn.yaw);
  turn.roll = WrappedDegrees(turn.roll);
  turn.pitch = std::clamp(turn.pitch, -90.0, 90.0);
  return turn;
}

}  // namespace converter
