#include "stitch/single_lens_map.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "stitch/lens_curve.h"
#include "stitch/map_math.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

constexpr float kReferenceHeight = 1080.0f;
// The single-lens image circle is recorded 10 reference pixels larger than
// the circle the maps use.
constexpr float kRadiusMargin = 10.0f;
// Frames narrower than the 1920-column reference lose this many reference
// columns on the left: 4:3 crops 240, a square frame 420.
constexpr int kFourThreeCrop = 240;
constexpr int kSquareCrop = 420;
constexpr float kFirstAzimuth = 4.712389f;  // 270 degrees

using LensGeometry = SingleLensFrameGeometry;

// The centre of the image circle depends on how the frame was cut from the
// 16:9 sensor: 4:3 and square frames crop the sides, a 1.8:1 frame pads them.
int frame_centre_x(std::int64_t centre_x, int width, int height, float scale) {
  const std::int64_t w = width;
  const std::int64_t h = height;
  if (w * 3 == h * 4) return truncate_to_int(static_cast<float>(centre_x - kFourThreeCrop) * scale);
  if (w * 10 == h * 18) {
    const auto padding = static_cast<float>((w - h * 16 / 9) / 2);
    return truncate_to_int(padding + static_cast<float>(centre_x) * scale);
  }
  if (w == h) return truncate_to_int(static_cast<float>(centre_x - kSquareCrop) * scale);
  return truncate_to_int(static_cast<float>(centre_x) * scale);
}

}  // namespace

SingleLensFrameGeometry single_lens_frame_geometry(const SingleLensCalibration& calibration,
                                                   int width, int height) {
  const float scale = static_cast<float>(height) / kReferenceHeight;
  const int centre_x = truncate_to_int(static_cast<double>(calibration.centre_x));
  const int centre_y = truncate_to_int(static_cast<double>(calibration.centre_y));
  return {frame_centre_x(centre_x, width, height, scale),
          truncate_to_int(static_cast<float>(centre_y) * scale),
          (calibration.radius - kRadiusMargin) * scale};
}

namespace {

void fill_map(const LensGeometry& lens, int width, int height, LensMap& map) {
  const LensCurve& curve = *lens_curve(0);
  const float focal = lens.radius / kSingleLensEdgeRadius;
  const auto centre_x = static_cast<float>(lens.centre_x);
  const auto centre_y = static_cast<float>(lens.centre_y);
  for (int k = 0; k < kSingleLensMapRows; ++k) {
    const float rho = lens_curve_radius(curve, static_cast<float>(k) * kMapStepFloat, focal);
    for (int j = 0; j < kMapColumns - 1; ++j) {
      const float phi = kFirstAzimuth - static_cast<float>(j) * kMapStepFloat;
      map.at(k, j) = {clamp_position(std::cos(phi) * rho + centre_x, width - 1),
                      clamp_position(std::sin(phi) * rho + centre_y, height - 1)};
    }
    map.at(k, kMapColumns - 1) = map.at(k, 0);
  }
}

// The lens centre and radius of the previous call, shared by both entry
// points; callers learn from it whether their meshes must be rebuilt.
struct RememberedLens {
  std::mutex lock;
  int centre_x = 0;
  int centre_y = 0;
  int radius = 0;
};

RememberedLens& remembered_lens() {
  static RememberedLens remembered;
  return remembered;
}

bool replace_remembered_lens(const LensGeometry& lens) {
  RememberedLens& remembered = remembered_lens();
  const int radius = truncate_to_int(static_cast<double>(lens.radius));
  std::lock_guard<std::mutex> guard(remembered.lock);
  if (remembered.centre_x == lens.centre_x && remembered.centre_y == lens.centre_y &&
      remembered.radius == radius)
    return false;
  remembered.centre_x = lens.centre_x;
  remembered.centre_y = lens.centre_y;
  remembered.radius = radius;
  return true;
}

}  // namespace

int build_single_lens_map(const SingleLensCalibration& calibration, int width, int height,
                          LensMap* map) {
  if (map == nullptr) return kErrNoMemory;
  const LensGeometry lens = single_lens_frame_geometry(calibration, width, height);
  fill_map(lens, width, height, *map);
  return replace_remembered_lens(lens) ? kMapsBuiltChanged : kMapsBuilt;
}

}  // namespace stitch
