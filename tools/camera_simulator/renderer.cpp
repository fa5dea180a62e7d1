/*
 * The constructor inverts the lens model once and stores one scene direction per pixel, row by
 * row; render then only samples the scene along that table, so one renderer can serve many frames.
 */
#include "renderer.h"

#include <cmath>
#include <limits>

namespace camera_sim {

FisheyeRenderer::FisheyeRenderer(const CameraModel& camera, int width, int height)
    : width_(width), height_(height),
      directions_(static_cast<std::size_t>(width) * height) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  std::size_t index = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, ++index) {
      int lens = 0;
      LensDirection direction{};
      if (!camera.unproject({static_cast<double>(x), static_cast<double>(y)}, lens, direction)) {
        directions_[index] = {0, 0, none};
        continue;
      }
      const WorldDirection seen = camera.to_world(lens, direction);
      directions_[index] = {static_cast<float>(seen.forward), static_cast<float>(seen.right),
                            static_cast<float>(seen.up)};
    }
  }
}

void FisheyeRenderer::render(const Scene& scene, std::vector<std::uint8_t>& rgb) const {
  rgb.assign(directions_.size() * 3, 0);
  for (std::size_t i = 0; i < directions_.size(); ++i) {
    const SeenDirection& seen = directions_[i];
    // The pixel keeps the zeros assign has just written, even when the caller reuses an earlier
    // frame's buffer. Testing up is enough, since the constructor puts its NaN marker there.
    if (std::isnan(seen.up)) continue;
    const Rgb colour = scene.sample(WorldDirection{seen.forward, seen.right, seen.up});
    rgb[3 * i] = colour.r;
    rgb[3 * i + 1] = colour.g;
    rgb[3 * i + 2] = colour.b;
  }
}

}  // namespace camera_sim
