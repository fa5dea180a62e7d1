#include "stitch/dual_lens_map.h"

#include <cmath>
#include <memory>
#include <new>

#include "stitch/lens_curve.h"
#include "stitch/map_math.h"
#include "stitch/radius_profile.h"
#include "stitch/result_codes.h"
#include "stitch/seam_correction.h"

namespace stitch {
namespace {

constexpr double kReferenceWidth = 1920.0;

struct Lens {
  int centre_x;
  int centre_y;
  double focal;  // image radius of r = 1
};

// One lens in frame pixels: the centre truncated, the image circle belonging
// to the ray at half the field of view.
Lens frame_lens(float centre_x, float centre_y, float radius, double scale,
                const LensCurve& curve, double field_of_view) {
  const double edge_radius = lens_curve_radius(curve, field_of_view * kPi / 360.0, 1.0);
  return {truncate_to_int(static_cast<double>(centre_x) * scale),
          truncate_to_int(static_cast<double>(centre_y) * scale),
          static_cast<double>(radius) * scale / edge_radius};
}

struct MapContext {
  const LensCurve* curve;
  float profile[kMapColumns];
  int half_width;
};

// Positions are clamped to the lens's own half of the frame, then moved by
// offset_x into the frame.
MapPoint project(const MapContext& context, const Lens& lens, LensDirection direction,
                 int column, int offset_x) {
  const double rho = lens_curve_radius(*context.curve, direction.pol, lens.focal) *
                     static_cast<double>(context.profile[column]);
  const double x = std::cos(direction.lon) * rho + lens.centre_x;
  const double y = std::sin(direction.lon) * rho + lens.centre_y;
  return {static_cast<float>(clamp_position(x, context.half_width - 1) + offset_x),
          static_cast<float>(clamp_position(y, context.half_width - 1))};
}

void fill_first_lens(const MapContext& context, const Lens& lens, LensMap& map) {
  for (int k = 0; k < kDualLensMapRows; ++k) {
    for (int j = 0; j < kMapColumns; ++j) {
      const LensDirection direction{k * kMapStep, -j * kMapStep};
      map.at(k, j) = project(context, lens, direction, j, 0);
    }
  }
}

// Lens 2 looks the other way: its rows continue the pole-to-pole grid from
// output row 39 and its longitudes run the other way round from -pi.
void fill_second_lens(const MapContext& context, const Lens& lens,
                      const SeamCorrection* correction, LensMap& map) {
  for (int k = 0; k < kDualLensMapRows; ++k) {
    const int output_row = kDualLensSecondLensFirstRow + k;
    for (int j = 0; j < kMapColumns; ++j) {
      LensDirection direction{kPi - output_row * kMapStep, -kPi + j * kMapStep};
      if (correction != nullptr) direction = apply_seam_correction(*correction, direction);
      map.at(k, j) = project(context, lens, direction, j, context.half_width);
    }
  }
}

}  // namespace

int build_dual_lens_maps(const DualLensCalibration& calibration, int width, int height,
                         LensMap* map_a, LensMap* map_b) {
  if (height <= 0 || static_cast<long long>(width) != 2LL * height) return kErrOutputSize;
  if (map_a == nullptr || map_b == nullptr) return kErrNoMemory;
  const LensCurve* curve = lens_curve(calibration.curve_selector);
  if (curve == nullptr || calibration.seam_count > kMaxSeamEntries) return kErrLensRecord;

  MapContext context{};
  context.curve = curve;
  context.half_width = width / 2;
  build_radius_profile(calibration.radial_scale_base, kMapColumns - 1, context.profile);
  context.profile[kMapColumns - 1] = context.profile[0];

  SeamCorrection correction;
  const bool corrected = calibration.seam_count > 0 &&
                         prepare_seam_correction(calibration.seam_a, calibration.seam_b,
                                                 calibration.seam_count, correction);

  const double scale = width / kReferenceWidth;
  const double field_of_view = static_cast<double>(calibration.field_of_view);
  const Lens lens1 = frame_lens(calibration.lens1_centre_x, calibration.lens1_centre_y,
                                calibration.lens1_radius, scale, *curve, field_of_view);
  const Lens lens2 = frame_lens(calibration.lens2_centre_x, calibration.lens2_centre_y,
                                calibration.lens2_radius, scale, *curve, field_of_view);

  // Built aside and copied, so the caller's maps are either untouched or
  // complete.
  std::unique_ptr<LensMap> first(new (std::nothrow) LensMap);
  std::unique_ptr<LensMap> second(new (std::nothrow) LensMap);
  if (!first || !second) return kErrNoMemory;
  fill_first_lens(context, lens1, *first);
  fill_second_lens(context, lens2, corrected ? &correction : nullptr, *second);
  *map_a = *first;
  *map_b = *second;
  return kMapsBuilt;
}

}  // namespace stitch
