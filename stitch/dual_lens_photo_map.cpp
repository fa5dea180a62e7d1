#include "stitch/dual_lens_photo_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "stitch/map_math.h"
#include "stitch/radius_profile.h"

namespace stitch {
namespace {

constexpr double kTwoPi = 2.0 * kPi;
constexpr float kReferenceWidth = 1920.0f;
// Curve 1 is trusted up to its 47th sample (101.2 degrees); beyond, the
// last five samples are extrapolated.
constexpr int kCurve1Samples = 47;

int even_floor(int value) { return value - (value & 1); }

// Any height: a 2:1 photo of an odd height (1922 x 961) has a last row of
// its own chroma.
bool valid_frame(int width, int height) {
  return height >= 2 && width <= kMaxDualLensPhotoWidth &&
         static_cast<long long>(width) == 2LL * height;
}

bool valid_field_of_view(float degrees) {
  return std::isfinite(degrees) && degrees > 0.0f && degrees <= 360.0f;
}

DualLensPhotoLens photo_lens(float centre_x, float centre_y, float radius, float scale,
                             const LensCurve& curve, double field_of_view) {
  DualLensPhotoLens lens{};
  lens.centre_x = centre_x * scale;
  lens.centre_y = centre_y * scale;
  lens.radius = radius * scale;
  lens.map_centre_x = truncate_to_int(static_cast<double>(lens.centre_x));
  lens.map_centre_y = truncate_to_int(static_cast<double>(lens.centre_y));
  const double edge = lens_curve_radius(curve, field_of_view * kPi / 360.0, 1.0);
  lens.focal = truncate_to_int(static_cast<double>(lens.radius)) / edge;
  return lens;
}

// Strip sizes, integer arithmetic: side by side a strip spans fov degrees of
// the panorama's 360 in longitude; stacked, fov / 2 of its 180 in latitude.
void set_strip_size(DualLensPhotoGeometry& g) {
  const double height = g.output_height;
  if (g.side_by_side()) {
    g.strip_columns = even_floor(truncate_to_int(height * g.field_of_view / 180.0));
    g.strip_rows = g.output_height;
  } else {
    g.strip_columns = even_floor(g.output_width);
    g.strip_rows = even_floor(truncate_to_int(height * g.field_of_view / 360.0));
  }
}

// The strip's column and row angles side by side: column j lies
// a_j = -(Hc x step / 2) + j x step from the lens axis in longitude, row k at
// m_k = pi - k x step from the lower pole.
void set_strip_angles(DualLensPhotoGeometry& g) {
  if (!g.side_by_side()) return;
  const double step = kPi / g.strip_rows;
  // One more than the strip: a half-turned strip reads indices 1 .. count.
  g.column_sin.resize(static_cast<std::size_t>(g.strip_columns) + 1);
  g.column_cos.resize(static_cast<std::size_t>(g.strip_columns) + 1);
  for (int j = 0; j <= g.strip_columns; ++j) {
    const double a = -(g.strip_columns * step / 2.0) + j * step;
    g.column_sin[static_cast<std::size_t>(j)] = std::sin(a);
    g.column_cos[static_cast<std::size_t>(j)] = keep_nonzero_away_from_zero(std::cos(a));
  }
  g.row_sin.resize(static_cast<std::size_t>(g.strip_rows) + 1);
  g.row_cos.resize(static_cast<std::size_t>(g.strip_rows) + 1);
  for (int k = 0; k <= g.strip_rows; ++k) {
    const double m = kPi - k * step;
    g.row_sin[static_cast<std::size_t>(k)] = keep_away_from_zero(std::sin(m));
    g.row_cos[static_cast<std::size_t>(k)] = std::cos(m);
  }
}

// Direction of strip pixel (k, j) in its lens's frame, side by side: a
// column is a longitude around the panorama's vertical, a row a latitude;
// lon is measured around the lens axis in the image plane.
LensDirection side_by_side_direction(double sin_a, double cos_a, double u, double cos_m) {
  const double rr = u * sin_a;
  const double pol = std::acos(u * cos_a);
  double lon = std::asin(cos_m / std::sqrt(cos_m * cos_m + rr * rr));
  if (rr < 0.0)
    lon = kPi - lon;
  else if (rr > 0.0 && cos_m < 0.0)
    lon += kTwoPi;
  if (lon >= kPi) lon -= kTwoPi;
  return {pol, lon};
}

LensDirection side_by_side_direction(const DualLensPhotoGeometry& g, int k, int j) {
  return side_by_side_direction(g.column_sin[static_cast<std::size_t>(j)],
                                g.column_cos[static_cast<std::size_t>(j)],
                                g.row_sin[static_cast<std::size_t>(k)],
                                g.row_cos[static_cast<std::size_t>(k)]);
}

// The same at a fractional upright strip point, the sines and cosines held
// off zero as the tables hold them.
LensDirection side_by_side_direction(const DualLensPhotoGeometry& g, double k, double j) {
  const double step = kPi / g.strip_rows;
  const double a = -(g.strip_columns * step / 2.0) + j * step;
  const double m = kPi - k * step;
  return side_by_side_direction(std::sin(a), keep_nonzero_away_from_zero(std::cos(a)),
                                keep_away_from_zero(std::sin(m)), std::cos(m));
}

// The profile factor of the output column nearest to the longitude.
float side_by_side_factor(const DualLensPhotoGeometry& g, double lon) {
  const double step = kPi / g.strip_rows;
  const int last = static_cast<int>(g.profile.size()) - 1;
  int column = truncate_to_int((lon + kPi) / step + 0.5);
  column = column < 0 ? 0 : (column > last ? last : column);
  return g.profile[static_cast<std::size_t>(column)];
}

// Stacked: rows are polar angles from the lens's own pole, columns
// longitudes. Lens 2's rows continue the pole-to-pole grid towards its pole.
// Whole indices are exact in double, so whole and fractional points share it.
LensDirection stacked_direction(const DualLensPhotoGeometry& g, int lens, double k, double j) {
  const double step = kTwoPi / g.strip_columns;
  if (lens == kLens1) return {k * step, -j * step};
  const double output_row = (g.strip_columns / 2 - g.strip_rows) + k;
  return {kPi - output_row * step, -kPi + j * step};
}

// Stacked, column j reads the profile factor of its output column (the
// nearest one for a fractional column); column count is column 0 again, a
// full turn on.
float stacked_factor(const DualLensPhotoGeometry& g, double j) {
  const int count = g.strip_columns;
  const int column = truncate_to_int(j + 0.5) % count;
  return g.profile[static_cast<std::size_t>(column < 0 ? column + count : column)];
}

// The position of a lens direction of upright strip column j: lens 2's seam
// correction, the radius profile and the lens curve.
LensImagePosition position_of_direction(const DualLensPhotoGeometry& g, int lens,
                                        LensDirection direction, double j) {
  if (lens == kLens2 && g.seam_corrected) direction = apply_seam_correction(g.seam, direction);
  const float factor =
      g.side_by_side() ? side_by_side_factor(g, direction.lon) : stacked_factor(g, j);
  const DualLensPhotoLens& l = g.lenses[lens];
  const double rho =
      lens_curve_radius(g.curve, direction.pol, l.focal) * static_cast<double>(factor);
  return {std::cos(direction.lon) * rho + l.map_centre_x,
          std::sin(direction.lon) * rho + l.map_centre_y};
}

// A slope change of the profile, per column, far above the rounding noise
// of its single-precision factors (the ramps change it by about 1e-5).
constexpr float kProfileBend = 2e-6f;

// The upright strip index that stored index `index` (of `count`) looks at.
// A half turn maps angle x to -x, so upright index i (angle proportional to
// i - count / 2) to count - i; count - 1 - i would move the whole panorama
// by a pixel.
int upright_index(const DualLensPhotoGeometry& g, int index, int count) {
  return g.turned() ? count - index : index;
}
double upright_index(const DualLensPhotoGeometry& g, double index, int count) {
  return g.turned() ? count - index : index;
}

}  // namespace

bool prepare_dual_lens_photo_geometry(const DualLensCalibration& calibration, int source_width,
                                      int source_height, int output_width, int output_height,
                                      PhotoOrientation orientation,
                                      DualLensPhotoGeometry& geometry) {
  const LensCurve* curve = lens_curve(calibration.curve_selector);
  if (!valid_frame(source_width, source_height) || !valid_frame(output_width, output_height) ||
      !is_photo_orientation(orientation) || curve == nullptr ||
      calibration.seam_count > kMaxSeamEntries ||
      !valid_field_of_view(calibration.field_of_view))
    return false;

  DualLensPhotoGeometry g;
  g.source_width = source_width;
  g.source_height = source_height;
  g.output_width = output_width;
  g.output_height = output_height;
  g.orientation = orientation;
  g.field_of_view = static_cast<double>(calibration.field_of_view);
  set_strip_size(g);
  if (g.strip_columns < 2 || g.strip_rows < 2) return false;
  set_strip_angles(g);

  g.curve = *curve;
  if (calibration.curve_selector == 1) g.curve.count = kCurve1Samples;
  const float scale = static_cast<float>(source_width) / kReferenceWidth;
  g.lenses[kLens1] = photo_lens(calibration.lens1_centre_x, calibration.lens1_centre_y,
                                calibration.lens1_radius, scale, g.curve, g.field_of_view);
  g.lenses[kLens2] = photo_lens(calibration.lens2_centre_x, calibration.lens2_centre_y,
                                calibration.lens2_radius, scale, g.curve, g.field_of_view);
  g.profile.resize(static_cast<std::size_t>(output_width));
  build_radius_profile(calibration.radial_scale_base, output_width, g.profile.data());
  g.seam_corrected = calibration.seam_count > 0 &&
                     prepare_seam_correction(calibration.seam_a, calibration.seam_b,
                                             calibration.seam_count, g.seam);
  geometry = std::move(g);
  return true;
}

LensImagePosition dual_lens_photo_position(const DualLensPhotoGeometry& g, int lens, int row,
                                           int column) {
  const int k = upright_index(g, row, g.strip_rows);
  const int j = upright_index(g, column, g.strip_columns);
  const LensDirection direction =
      g.side_by_side() ? side_by_side_direction(g, k, j) : stacked_direction(g, lens, k, j);
  return position_of_direction(g, lens, direction, j);
}

LensImagePosition dual_lens_photo_position_at(const DualLensPhotoGeometry& g, int lens,
                                              double row, double column) {
  const double k = upright_index(g, row, g.strip_rows);
  const double j = upright_index(g, column, g.strip_columns);
  const LensDirection direction =
      g.side_by_side() ? side_by_side_direction(g, k, j) : stacked_direction(g, lens, k, j);
  return position_of_direction(g, lens, direction, j);
}

LensImagePosition dual_lens_photo_position_towards(const DualLensPhotoGeometry& g, int lens,
                                                   double forward, double right, double up) {
  // A strip column's angle a is the yaw from the lens's axis (lens 2 looks
  // back), a row's angle m is a quarter turn plus the pitch; a half-turned
  // strip reads a at -a and m at pi - m. Straight up or down, yaw 0.
  const double horizontal = std::sqrt(forward * forward + right * right);
  double sin_a = horizontal > 0.0 ? right / horizontal : 0.0;
  double cos_a = horizontal > 0.0 ? forward / horizontal : 1.0;
  if (lens == kLens2) {
    sin_a = -sin_a;
    cos_a = -cos_a;
  }
  // On the horizon, the cosine the strip's middle row has (cos(pi / 2), not
  // 0): the formula's longitude is 0 / 0 on a lens axis otherwise.
  double cos_m = up == 0.0 ? std::cos(kPi / 2.0) : -up;
  if (g.turned()) {
    sin_a = -sin_a;
    cos_m = -cos_m;
  }
  const LensDirection direction =
      side_by_side_direction(sin_a, keep_nonzero_away_from_zero(cos_a),
                             keep_away_from_zero(horizontal), cos_m);
  return position_of_direction(g, lens, direction, 0.0);
}

MapPoint clamp_to_lens_image(const DualLensPhotoGeometry& g, LensImagePosition position) {
  return {static_cast<float>(clamp_position(position.x, g.last_x())),
          static_cast<float>(clamp_position(position.y, g.last_y()))};
}

std::vector<int> dual_lens_photo_row_bends(const DualLensPhotoGeometry& g) {
  std::vector<int> bends;
  if (!g.side_by_side()) return bends;
  const double step = kPi / g.strip_rows;
  for (int row = 0; row < g.strip_rows; ++row) {
    const int k = upright_index(g, row, g.strip_rows);
    if (std::fabs(std::sin(kPi - k * step)) < kSmallestAxisComponent) bends.push_back(row);
  }
  return bends;
}

std::vector<int> dual_lens_photo_column_bends(const DualLensPhotoGeometry& g) {
  std::vector<int> bends;
  const int columns = g.strip_columns;
  if (g.side_by_side()) {
    const double step = kPi / g.strip_rows;
    for (int column = 0; column < columns; ++column) {
      const int j = upright_index(g, column, columns);
      const double cos_a = std::cos(-(columns * step / 2.0) + j * step);
      if (cos_a != 0.0 && std::fabs(cos_a) < kSmallestAxisComponent) bends.push_back(column);
    }
    return bends;
  }
  // Stacked, column j reads profile factor j (the profile goes round once).
  const int count = static_cast<int>(g.profile.size());
  const auto factor = [&](int j) {
    return g.profile[static_cast<std::size_t>(((j % count) + count) % count)];
  };
  for (int column = 0; column < columns; ++column) {
    const int j = upright_index(g, column, columns);
    if (std::fabs(factor(j + 1) - 2.0f * factor(j) + factor(j - 1)) > kProfileBend)
      bends.push_back(column);
  }
  return bends;
}

void build_dual_lens_photo_map(const DualLensPhotoGeometry& g, int lens, MapPoint* map) {
  for (int row = 0; row < g.strip_rows; ++row) {
    for (int column = 0; column < g.strip_columns; ++column)
      *map++ = clamp_to_lens_image(g, dual_lens_photo_position(g, lens, row, column));
  }
}

}  // namespace stitch
