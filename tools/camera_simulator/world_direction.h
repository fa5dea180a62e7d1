#pragma once

namespace camera_sim {

// A unit vector in the scene: forward, right, up. A dual-lens camera's lens 1
// looks forward, lens 2 backward; a single-lens camera looks up.
struct WorldDirection {
  double forward;
  double right;
  double up;
};

}  // namespace camera_sim
