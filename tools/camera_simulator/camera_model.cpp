#include "camera_model.h"

#include <cmath>
#include <algorithm>
#include <cstdint>

namespace camera_sim {
namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr double kDegree = kPi / 180;
// A dual-lens image shows a little more than the nominal field of view.
constexpr double kDualLensMargin = 3 * kDegree;

double wrap_turn(double angle) {  // into [0, 2 pi)
  const double wrapped = std::fmod(angle, kTwoPi);
  return wrapped < 0 ? wrapped + kTwoPi : wrapped;
}

// A single-lens frame is cut from a 1920 x 1080 reference picture: 4:3
// frames lose 240 reference columns on the left, square ones 420; a 1.8:1
// frame centres a 16:9 picture.
int single_lens_centre_x(int centre_x, int width, int height, float scale) {
  const std::int64_t w = width;
  const std::int64_t h = height;
  float x = static_cast<float>(centre_x) * scale;
  if (w * 3 == h * 4) x = static_cast<float>(centre_x - 240) * scale;
  else if (w * 10 == h * 18) x = static_cast<float>((w - h * 16 / 9) / 2) + x;
  else if (w == h) x = static_cast<float>(centre_x - 420) * scale;
  return static_cast<int>(x);
}

}  // namespace

CameraModel::CameraModel(const CalibrationValues& values, int width, int height,
                         CameraPose pose)
    : dual_(values.kind == CameraKind::kDualLens),
      pose_(pose),
      turn_(pose.angles),
      width_(width),
      height_(height),
      curve_(dual_ ? values.curve_selector : 0),
      scale_base_(values.radial_scale_base),
      seam_(dual_ ? values.seam_a : std::vector<SeamEntry>{},
            dual_ ? values.seam_b : std::vector<SeamEntry>{}),
      half_width_(width / 2) {
  if (!curve_.valid()) return;
  if (!dual_) {
    const float scale = static_cast<float>(height) / 1080.0f;
    const LensValues& lens = values.single_lens;
    const int centre_x = static_cast<int>(lens.centre_x);
    const int centre_y = static_cast<int>(lens.centre_y);
    const bool converter = pose.geometry == LensGeometry::kConverter;
    // The viewer's maps take the 95-degree circle 10 reference pixels inside
    // the recorded one, the converter's the recorded one in whole pixels;
    // the picture fills the recorded circle.
    const float map_radius =
        converter ? static_cast<float>(static_cast<int>(static_cast<float>(static_cast<int>(lens.radius)) * scale))
                  : (lens.radius - 10.0f) * scale;
    const double focal = static_cast<double>(map_radius / 1.4576191f);
    const double circle = static_cast<double>(lens.radius * scale);
    const int frame_centre_x =
        converter ? static_cast<int>(static_cast<float>(centre_x - 240) * scale)
                  : single_lens_centre_x(centre_x, width, height, scale);
    lenses_[0] = {static_cast<double>(frame_centre_x),
                  static_cast<double>(static_cast<int>(static_cast<float>(centre_y) * scale)),
                  focal, curve_.angle(circle / focal, curve_.last_angle() + 10 * kDegree)};
    return;
  }
  const double scale = width / 1920.0;
  const double edge = curve_.radius(static_cast<double>(values.field_of_view) * kPi / 360);
  const double max_pol = static_cast<double>(values.field_of_view) * kPi / 360 + kDualLensMargin;
  const LensValues* recorded[2] = {&values.lens1, &values.lens2};
  for (int i = 0; i < 2; ++i) {
    const LensValues& lens = *recorded[i];
    const auto frame_pixels = [&](float value) { return static_cast<double>(value) * scale; };
    const double radius = pose.geometry == LensGeometry::kConverter
                              ? std::trunc(frame_pixels(lens.radius))
                              : frame_pixels(lens.radius);
    lenses_[i] = {std::trunc(frame_pixels(lens.centre_x)) + i * half_width_,
                  std::trunc(frame_pixels(lens.centre_y)), radius / edge, max_pol};
  }
}

// The viewer's profile belongs to the map column of the uncorrected
// longitude: lens 1's columns run at -lon, lens 2's from -pi upward. The
// converter does the same for cameras held sideways; for upright ones it
// takes the corrected longitude of either lens from -pi upward.
double CameraModel::profile_at(int lens, LensDirection direction, LensDirection seen) const {
  if (!dual_) return 1.0;
  const bool upright = pose_.orientation == 0 || pose_.orientation == 180;
  double turn = 0;
  if (pose_.geometry == LensGeometry::kConverter && upright)
    turn = wrap_turn(seen.lon + kPi);
  else
    turn = lens == 0 ? wrap_turn(-direction.lon) : wrap_turn(direction.lon + kPi);
  return radius_profile(scale_base_, turn / kTwoPi * 1920.0);
}

FramePoint CameraModel::project(int lens, LensDirection direction) const {
  const Lens& l = lenses_[lens];
  const LensDirection seen = (dual_ && lens == 1) ? seam_.apply(direction) : direction;
  const double factor = profile_at(lens, direction, seen);
  const double rho = curve_.radius(seen.pol) * l.focal * factor;
  return {l.centre_x + std::cos(seen.lon) * rho, l.centre_y + std::sin(seen.lon) * rho};
}

bool CameraModel::unproject(FramePoint point, int& lens, LensDirection& direction) const {
  lens = dual_ && point.x >= half_width_ ? 1 : 0;
  const Lens& l = lenses_[lens];
  const double dx = point.x - l.centre_x;
  const double dy = point.y - l.centre_y;
  const double lon = std::atan2(dy, dx);
  // The profile is read at the recorded longitude; the seam solve below
  // refines lens 2 with the exact model.
  const LensDirection recorded{0, lon};
  const double rho = std::hypot(dx, dy) / (l.focal * profile_at(lens, recorded, recorded));
  direction = {curve_.angle(rho, l.max_pol + kDegree), lon};
  if (dual_ && lens == 1 && seam_.active() && !solve_seam_lens(point, direction)) return false;
  if (direction.pol > l.max_pol) return false;
  const FramePoint back = project(lens, direction);
  return std::hypot(back.x - point.x, back.y - point.y) < 1e-3;
}

// Newton's method on pol * (cos lon, sin lon), which stays regular at the
// axis, starting from the direction without the warp.
bool CameraModel::solve_seam_lens(FramePoint point, LensDirection& direction) const {
  double a = direction.pol * std::cos(direction.lon);
  double b = direction.pol * std::sin(direction.lon);
  const auto residual = [&](double u, double v) {
    const FramePoint p = project(1, {std::hypot(u, v), std::atan2(v, u)});
    return FramePoint{p.x - point.x, p.y - point.y};
  };
  constexpr double kStep = 1e-7;
  for (int iteration = 0; iteration < 30; ++iteration) {
    const FramePoint r = residual(a, b);
    if (std::hypot(r.x, r.y) < 1e-6) break;
    const FramePoint da = residual(a + kStep, b);
    const FramePoint db = residual(a, b + kStep);
    const double j11 = (da.x - r.x) / kStep, j21 = (da.y - r.y) / kStep;
    const double j12 = (db.x - r.x) / kStep, j22 = (db.y - r.y) / kStep;
    const double determinant = j11 * j22 - j12 * j21;
    if (!(std::abs(determinant) > 1e-12)) return false;
    a -= (j22 * r.x - j12 * r.y) / determinant;
    b -= (j11 * r.y - j21 * r.x) / determinant;
  }
  direction = {std::hypot(a, b), std::atan2(b, a)};
  return true;
}

WorldDirection CameraModel::to_world(int lens, LensDirection d) const {
  const double axial = std::cos(d.pol);
  const double across = std::sin(d.pol) * std::cos(d.lon);  // image x
  const double down = std::sin(d.pol) * std::sin(d.lon);    // image y
  if (!dual_) {
    // Looking up: the image turns with the panorama's longitude -lon - pi.
    const double longitude = -d.lon - kPi;
    return camera_to_world(
        {std::sin(d.pol) * std::cos(longitude), std::sin(d.pol) * std::sin(longitude), axial});
  }
  if (lens == 0) return camera_to_world({axial, across, -down});
  return camera_to_world({-axial, -across, -down});
}

// The camera's own frame (as held at orientation 0) into the scene. Upside
// down is a half turn about the forward axis for both kinds. Sideways, a
// dual-lens camera's lens 1 looks up (270) or down (90); a single-lens
// camera's lens looks forward, its image's up pointing right (270) or left
// (90).
WorldDirection CameraModel::turn_to_pose(WorldDirection c) const {
  switch (pose_.orientation) {
    case 180: return {c.forward, -c.right, -c.up};
    case 270: return dual_ ? WorldDirection{-c.right, -c.up, c.forward}
                           : WorldDirection{c.up, c.forward, c.right};
    case 90: return dual_ ? WorldDirection{-c.right, c.up, -c.forward}
                          : WorldDirection{c.up, -c.forward, -c.right};
    default: return c;
  }
}

WorldDirection CameraModel::turn_from_pose(WorldDirection w) const {
  switch (pose_.orientation) {
    case 180: return {w.forward, -w.right, -w.up};
    case 270: return dual_ ? WorldDirection{w.up, -w.forward, -w.right}
                           : WorldDirection{w.right, w.up, w.forward};
    case 90: return dual_ ? WorldDirection{-w.up, -w.forward, w.right}
                          : WorldDirection{-w.right, -w.up, w.forward};
    default: return w;
  }
}

// A level pose leaves the orientation's exact turn alone, so that output
// without angles stays the same to the last bit.
WorldDirection CameraModel::camera_to_world(WorldDirection camera) const {
  const WorldDirection held = turn_to_pose(camera);
  return is_level(pose_.angles) ? held : turn_.apply_inverse(held);
}

WorldDirection CameraModel::world_to_camera(WorldDirection world) const {
  return turn_from_pose(is_level(pose_.angles) ? world : turn_.apply(world));
}

// The inverse of to_world before the pose: the lens direction of a
// direction in the camera's frame.
LensDirection CameraModel::lens_direction(int lens, WorldDirection c) const {
  if (!dual_) {
    const double longitude = std::atan2(c.right, c.forward);
    return {std::acos(std::clamp(c.up, -1.0, 1.0)), -longitude - kPi};
  }
  const double sign = lens == 0 ? 1.0 : -1.0;
  const double axial = sign * c.forward;
  const double across = sign * c.right;
  const double down = -c.up;
  return {std::acos(std::clamp(axial, -1.0, 1.0)), std::atan2(down, across)};
}

bool CameraModel::covers(const WorldDirection& direction, double margin,
                         double margin_degrees) const {
  const WorldDirection camera = world_to_camera(direction);
  for (int lens = 0; lens < lens_count(); ++lens) {
    const LensDirection seen = lens_direction(lens, camera);
    if (seen.pol > lenses_[lens].max_pol - margin_degrees * kDegree) continue;
    const FramePoint point = project(lens, seen);
    const double left = dual_ ? lens * half_width_ : 0;
    const double right = dual_ ? left + half_width_ - 1 : width_ - 1;
    if (point.x >= left + margin && point.x <= right - margin && point.y >= margin &&
        point.y <= height_ - 1 - margin)
      return true;
  }
  return false;
}

}  // namespace camera_sim
