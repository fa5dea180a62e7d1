/*
 * Turns lines of text into lookups: a parsed direction is projected to a frame position and also
 * carried into the world to fetch its colour.
 */
#include "probe.h"

namespace camera_sim {

bool run_probe(const CameraModel& camera, const Scene& scene, std::FILE* in, std::FILE* out) {
  char line[256];
  int number = 0;
  while (std::fgets(line, sizeof line, in) != nullptr) {
    ++number;
    int lens = 0;
    LensDirection direction{};
    char extra = 0;
    const int fields = std::sscanf(line, "%d %lf %lf %c", &lens, &direction.pol, &direction.lon,
                                   &extra);
    if (fields == -1) continue;  // blank line
    // The trailing %c catches surplus text: "1 0.5 0.2 x" fills four fields and is rejected. Text
    // without a leading number fills none.
    if (fields != 3 || lens < 1 || lens > camera.lens_count()) {
      std::fprintf(stderr, "nivaro-camera-sim: probe line %d: expected LENS POL LON\n", number);
      return false;
    }
    const FramePoint point = camera.project(lens - 1, direction);
    const Rgb colour = scene.sample(camera.to_world(lens - 1, direction));
    std::fprintf(out, "%.6f %.6f %d %d %d\n", point.x, point.y, colour.r, colour.g, colour.b);
  }
  return true;
}

}  // namespace camera_sim
