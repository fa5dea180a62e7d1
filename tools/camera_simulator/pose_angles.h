#pragma once
#include "world_direction.h"

// The angles a camera is held at beyond its four orientations, and the
// turn of the sphere they make. Kept apart from the engine's own rotation
// code on purpose: the tests check the engine's turns against this one.
namespace camera_sim {

// Degrees. Yaw takes forward towards right, pitch forward towards up, roll
// right towards up; the turn is Yaw * Pitch * Roll (roll applied first).
struct PoseAngles {
  double yaw = 0;
  double pitch = 0;
  double roll = 0;
};

inline bool is_level(const PoseAngles& angles) {
  return angles.yaw == 0 && angles.pitch == 0 && angles.roll == 0;
}

// A rotation of directions over (forward, right, up), row by row.
class PoseTurn {
 public:
  explicit PoseTurn(const PoseAngles& angles);
  WorldDirection apply(const WorldDirection& d) const;
  WorldDirection apply_inverse(const WorldDirection& d) const;

 private:
  double m_[3][3];
};

}  // namespace camera_sim
