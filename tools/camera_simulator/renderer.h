#pragma once
#include <cstdint>
#include <vector>

#include "camera_model.h"
#include "scene.h"

// Renders camera frames: every pixel shows the scene in the direction its
// lens sees there (found once per pixel by inverting the lens model);
// pixels outside the image circles stay black.
namespace camera_sim {

class FisheyeRenderer {
 public:
  FisheyeRenderer(const CameraModel& camera, int width, int height);
  // RGB, width x height, rows top to bottom.
  void render(const Scene& scene, std::vector<std::uint8_t>& rgb) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  // Per pixel the scene direction seen there (forward, right, up), or up =
  // NaN for none; single precision keeps large frames affordable.
  struct SeenDirection {
    float forward;
    float right;
    float up;
  };
  std::vector<SeenDirection> directions_;
};

}  // namespace camera_sim
