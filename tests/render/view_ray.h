#pragma once
// The renderer's camera worked out on the CPU, for tests that predict what a
// window pixel shows: the eye at (0, 0, eyeZ) looks at the origin along +z
// with y up through a square frustum of fov degrees; the model is turned by
// Rx(pitch) * Ry(yaw); NDC -1..1 fills the viewport. The eye is outside the
// sphere and front faces are culled, so a ray shows the sphere's far
// crossing.
#include <cmath>
#include <optional>

namespace view_ray {

inline constexpr double kDegree = M_PI / 180.0;

struct Vec3 {
  double x, y, z;
};

inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct View {
  double eyeZ, fov, pitch, yaw;
  int viewport[4];
};

// A world vector in model coordinates: the rotations undone, pitch first.
inline Vec3 WorldToModel(const Vec3& w, const View& view) {
  const double p = -view.pitch * kDegree;
  const Vec3 a{w.x, std::cos(p) * w.y - std::sin(p) * w.z, std::sin(p) * w.y + std::cos(p) * w.z};
  const double y = -view.yaw * kDegree;
  return {std::cos(y) * a.x + std::sin(y) * a.z, a.y, -std::sin(y) * a.x + std::cos(y) * a.z};
}

// The inverse: a model point in world coordinates.
inline Vec3 ModelToWorld(const Vec3& m, const View& view) {
  const double y = view.yaw * kDegree;
  const Vec3 a{std::cos(y) * m.x + std::sin(y) * m.z, m.y, -std::sin(y) * m.x + std::cos(y) * m.z};
  const double p = view.pitch * kDegree;
  return {a.x, std::cos(p) * a.y - std::sin(p) * a.z, std::sin(p) * a.y + std::cos(p) * a.z};
}

struct Ray {
  Vec3 origin, direction;
};

// The ray through the centre of window pixel (px, py), GL's window
// coordinates (row 0 at the bottom), in model coordinates. The eye looks
// along +z, so the window's right is world -x.
inline Ray ModelRay(const View& view, double px, double py) {
  const double ndcX = 2 * (px + 0.5 - view.viewport[0]) / view.viewport[2] - 1;
  const double ndcY = 2 * (py + 0.5 - view.viewport[1]) / view.viewport[3] - 1;
  const double t = std::tan(view.fov * kDegree / 2);
  return {WorldToModel({0, 0, view.eyeZ}, view), WorldToModel({-ndcX * t, ndcY * t, 1}, view)};
}

// The far crossing of the ray with the sphere of radius about the origin.
inline std::optional<Vec3> FarCrossing(const Ray& ray, double radius) {
  const double a = Dot(ray.direction, ray.direction);
  const double b = Dot(ray.origin, ray.direction);
  const double c = Dot(ray.origin, ray.origin) - radius * radius;
  const double discriminant = b * b - a * c;
  if (discriminant <= 0) return std::nullopt;
  const double t = (-b + std::sqrt(discriminant)) / a;
  return Vec3{ray.origin.x + t * ray.direction.x, ray.origin.y + t * ray.direction.y,
              ray.origin.z + t * ray.direction.z};
}

// Where a model point appears in the window (GL's window coordinates,
// pixel centres at i + 0.5), and whether it lies on the far wall.
struct WindowPoint {
  double x, y;
  bool farWall;
};
inline WindowPoint Project(const Vec3& model, const View& view) {
  const Vec3 w = ModelToWorld(model, view);
  const double depth = w.z - view.eyeZ;
  const double t = std::tan(view.fov * kDegree / 2);
  const double ndcX = -w.x / (depth * t);
  const double ndcY = w.y / (depth * t);
  // The far wall faces the eye from inside: its outward normal w points
  // along the line of sight w - eye.
  const bool farWall = w.x * w.x + w.y * w.y + w.z * depth > 0;
  return {view.viewport[0] + (ndcX + 1) * view.viewport[2] / 2,
          view.viewport[1] + (ndcY + 1) * view.viewport[3] / 2, farWall};
}

}  // namespace view_ray
