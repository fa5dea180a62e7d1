#include "render/level_guide_path.h"

#include <cmath>

namespace render {
namespace {

constexpr int kHorizonSteps = 360;      // one segment a degree
constexpr double kMarkRadius = 2.5;     // degrees: the ring round forward
constexpr double kMarkTickHalf = 5.0;   // degrees: the vertical tick through it
constexpr int kMarkSteps = 24;

// A point of the sphere is seen when the eye looks at it from inside: its
// outward normal points away from the eye.
bool SeenFromTheEye(const Mat4& m, const Vec3f& p) {
  float eye[3], centre[3];
  for (int i = 0; i < 3; ++i) {
    centre[i] = m[static_cast<std::size_t>(12 + i)];
    eye[i] = m[static_cast<std::size_t>(i)] * p[0] + m[static_cast<std::size_t>(4 + i)] * p[1] +
             m[static_cast<std::size_t>(8 + i)] * p[2] + centre[i];
  }
  float facing = 0.0f;
  for (int i = 0; i < 3; ++i) facing += (eye[i] - centre[i]) * eye[i];
  return facing > 0.0f;
}

// Adds the segment a-b when both ends are seen.
void AddSegment(std::vector<float>& lines, const Mat4& navigation, const Vec3f& a,
                const Vec3f& b) {
  if (!SeenFromTheEye(navigation, a) || !SeenFromTheEye(navigation, b)) return;
  lines.insert(lines.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
}

// The polyline through directions(0..steps), segment by segment.
template <typename DirectionAt>
void AddPath(std::vector<float>& lines, const MeshAxes& axes, const Mat4& navigation, int steps,
             DirectionAt directionAt) {
  Vec3f previous = MeshPoint(axes, directionAt(0));
  for (int step = 1; step <= steps; ++step) {
    const Vec3f next = MeshPoint(axes, directionAt(step));
    AddSegment(lines, navigation, previous, next);
    previous = next;
  }
}

}  // namespace

LevelGuideLines BuildLevelGuideLines(const MeshAxes& axes, const Mat4& navigation) {
  LevelGuideLines guides;
  AddPath(guides.horizon, axes, navigation, kHorizonSteps,
          [](int step) { return stitch::direction_at(step * 360.0 / kHorizonSteps, 0.0); });
  AddPath(guides.centreMark, axes, navigation, kMarkSteps, [](int step) {
    const double angle = step * 2.0 * M_PI / kMarkSteps;
    return stitch::direction_at(kMarkRadius * std::cos(angle), kMarkRadius * std::sin(angle));
  });
  AddPath(guides.centreMark, axes, navigation, 2, [](int step) {
    return stitch::direction_at(0.0, (step - 1) * kMarkTickHalf);
  });
  return guides;
}

}  // namespace render
