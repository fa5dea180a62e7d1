#include "stitch/single_lens_photo_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "stitch/lens_curve.h"
#include "stitch/map_math.h"
#include "stitch/parallel_rows.h"
#include "stitch/yuv_planes.h"

namespace stitch {
namespace {

// Directions beyond the last sample of curve 0 get this radius, so that
// they always fall outside the photo.
constexpr float kOutsideRadius = 1e8f;
constexpr float kPiFloat = static_cast<float>(kPi);
constexpr float kFullTurnFloat = 6.2831855f;
constexpr std::uint8_t kBlackLuma = 0;
constexpr std::uint8_t kNeutralChroma = 128;

// The upper limit also keeps the fixed-point arithmetic in range: the largest coordinate is 65534,
// and 65534 * 256 = 16776704 fits both a 32-bit integer and the 24-bit precision of a float.
bool valid_side(int side, int smallest) { return side >= smallest && side <= kMaxPhotoSide; }

// The lens image circle and the photo's bounds: a ray's radius in the photo
// and the fixed-point position the maps store.
class LensImage {
 public:
  LensImage(int width, int height, int centre_x, int centre_y, int radius)
      : curve_(*lens_curve(0)),
        last_x_(static_cast<float>(width - 1)),
        last_y_(static_cast<float>(height - 1)),
        centre_x_(static_cast<float>(centre_x)),
        centre_y_(static_cast<float>(centre_y)),
        radius_(static_cast<float>(radius)),
        focal_(static_cast<float>(radius) / kSingleLensEdgeRadius),
        last_theta_(static_cast<float>(curve_.count - 1) * static_cast<float>(curve_.delta)) {}

  float centre_x() const { return centre_x_; }
  float centre_y() const { return centre_y_; }
  float radius() const { return radius_; }
  const LensCurve& curve() const { return curve_; }
  float last_theta() const { return last_theta_; }

  float radius_at(float theta) const {
    if (theta < 0.0f || theta > last_theta_) return kOutsideRadius;
    return lens_curve_radius(curve_, theta, focal_);
  }

  // The range check comes before the conversion, so truncation only sees values from zero up, and
  // a NaN fails the comparisons. Example: x = 10.75 becomes 2752, which sample_luma splits into
  // column 10 and weight 192.
  FixedMapPoint accept(float x, float y) const {
    if (x >= 0.0f && x <= last_x_ && y >= 0.0f && y <= last_y_)
      return {static_cast<std::int32_t>(x * 256.0f), static_cast<std::int32_t>(y * 256.0f)};
    return kNoSourcePixel;
  }

 private:
  LensCurve curve_;
  float last_x_;
  float last_y_;
  float centre_x_;
  float centre_y_;
  float radius_;
  float focal_;
  float last_theta_;
};

// Computes the map one row at a time, so that the full map and the
// row-by-row remap share every instruction.
class SingleLensPhotoMapper {
 public:
  SingleLensPhotoMapper(const LensImage& lens, int columns, PhotoOrientation orientation)
      : lens_(lens),
        columns_(columns),
        orientation_(orientation),
        step_(static_cast<float>(2.0 * kPi / columns)),
        step_double_(2.0 * kPi / columns) {
    if (sideways()) prepare_column_angles();
  }

  // Writes columns_ entries starting at out. It changes no member, so several threads may call it
  // at once as long as their out ranges do not overlap.
  void fill_row(int row, FixedMapPoint* out) const {
    if (sideways())
      fill_sideways_row(row, out);
    else
      fill_polar_row(row, out);
  }

 private:
  bool sideways() const {
    return orientation_ == PhotoOrientation::kDegrees90 ||
           orientation_ == PhotoOrientation::kDegrees270;
  }

  // Lens axis at a pole: a row is a circle around the axis, theta fixed.
  void fill_polar_row(int row, FixedMapPoint* out) const {
    const bool up = orientation_ == PhotoOrientation::kDegrees0;
    const float theta = up ? static_cast<float>(row) * step_
                           : kPiFloat - static_cast<float>(row) * step_;
    const float rho = lens_.radius_at(theta);
    if (lens_.radius() <= rho) {
      for (int j = 0; j < columns_; ++j) out[j] = kNoSourcePixel;
      return;
    }
    for (int j = 0; j < columns_; ++j) {
      const float lon = up ? kFullTurnFloat - static_cast<float>(j) * step_
                           : static_cast<float>(j) * step_;
      const float x = std::cos(lon) * rho;
      const float y = std::sin(lon) * rho;
      out[j] = lens_.accept(x + lens_.centre_x(), y + lens_.centre_y());
    }
  }

  // The angle a depends only on the column, so its sine and cosine are computed once and reused by
  // every row. It runs from -pi upwards for 90 degrees and from pi downwards for 270, and reaches
  // 0, the side the lens faces, at column columns / 2.
  void prepare_column_angles() {
    const bool clockwise = orientation_ == PhotoOrientation::kDegrees270;
    sin_a_.resize(static_cast<std::size_t>(columns_));
    cos_a_.resize(static_cast<std::size_t>(columns_));
    for (int i = 0; i < columns_; ++i) {
      const double a = clockwise ? kPi - i * step_double_ : -kPi + i * step_double_;
      sin_a_[static_cast<std::size_t>(i)] = std::sin(a);
      cos_a_[static_cast<std::size_t>(i)] = keep_nonzero_away_from_zero(std::cos(a));
    }
  }

  // Lens axis on the horizon. The direction is worked out in double
  // precision: acos near the axis would lose a third of a pixel in floats.
  void fill_sideways_row(int row, FixedMapPoint* out) const {
    const double b = orientation_ == PhotoOrientation::kDegrees270 ? row * step_double_
                                                                   : kPi - row * step_double_;
    const double s = keep_away_from_zero(std::sin(b));
    const double q = std::cos(b);
    for (int i = 0; i < columns_; ++i) {
      const double p = sin_a_[static_cast<std::size_t>(i)] * s;
      const double theta = std::acos(s * cos_a_[static_cast<std::size_t>(i)]);
      double lon = std::asin(q / std::sqrt(q * q + p * p));
      if (p < 0.0)
        lon = kPi - lon;
      else if (p > 0.0 && q < 0.0)
        lon += 2.0 * kPi;
      if (lon >= kPi) lon -= 2.0 * kPi;
      const float rho = lens_.radius_at(static_cast<float>(theta));
      const float x = static_cast<float>(std::cos(lon)) * rho;
      const float y = static_cast<float>(std::sin(lon)) * rho;
      out[i] = lens_.accept(x + lens_.centre_x(), y + lens_.centre_y());
    }
  }

  LensImage lens_;
  int columns_;
  PhotoOrientation orientation_;
  float step_;
  double step_double_;
  // Both tables stay empty for the pole orientations; only fill_sideways_row reads them.
  std::vector<double> sin_a_;
  std::vector<double> cos_a_;
};

// The lens's own frame in panorama directions, as the unturned maps hold
// it: its axis and the photo's x and y directions across the image.
Rotation lens_frame(PhotoOrientation orientation) {
  switch (orientation) {
    case PhotoOrientation::kDegrees0:  // axis up
      return {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}};
    case PhotoOrientation::kDegrees180:  // axis down
      return {{{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}};
    case PhotoOrientation::kDegrees90:  // axis forward, the photo upright
      return {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    case PhotoOrientation::kDegrees270:  // axis forward, the photo upside down
    default:
      return {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  }
}

// The lens curve as the turned map reads it, one lookup a pixel: the radius
// over the sine of the angle theta to the axis, so that the radius times
// the unit way across the photo is the ray's component across the axis
// times this scale. Tabulated densely against v = sqrt(1 - cos theta), in
// which it is smooth from the axis to the rim, and read linearly: the
// positions stay within 0.0001 pixel of the curve's own (before their
// truncation to 1/256), at a fraction of the cost of an arc tangent and the
// curve's polynomial per pixel.
class OffAxisScale {
 public:
  explicit OffAxisScale(const LensImage& lens)
      : last_v_(std::sqrt(1.0 - std::cos(static_cast<double>(lens.last_theta())))),
        per_sample_(kSamples / last_v_) {
    const double focal =
        static_cast<double>(lens.radius()) / static_cast<double>(kSingleLensEdgeRadius);
    scales_.resize(kSamples + 2);
    for (int i = 0; i <= kSamples + 1; ++i) {
      // At the axis itself the limit, from a ray a hair away from it.
      const double v = i == 0 ? 1e-6 : i / per_sample_;
      const double theta = 2.0 * std::asin(std::min(v / std::sqrt(2.0), 1.0));
      scales_[static_cast<std::size_t>(i)] =
          static_cast<float>(lens_curve_radius(lens.curve(), theta, focal) / std::sin(theta));
    }
  }

  // false beyond the last sample of the curve (the image circle's rim and
  // out) and for NaN; one_minus_cos is 1 - cos theta, a rounding below 0 on
  // the axis itself.
  bool scale(double one_minus_cos, float& scale) const {
    const double v = std::sqrt(std::max(one_minus_cos, 0.0));
    if (!(v < last_v_)) return false;
    const double at = v * per_sample_;
    const int i = static_cast<int>(at);
    const float t = static_cast<float>(at - i);
    const float* pair = scales_.data() + i;
    scale = pair[0] + (pair[1] - pair[0]) * t;
    return true;
  }

 private:
  static constexpr int kSamples = 4096;
  double last_v_;
  double per_sample_;
  std::vector<float> scales_;
};

// The turned map: each output pixel's direction e (column j at yaw
// j step - pi, row r at pitch pi/2 - r step, as the unturned maps lay them
// out) is turned to V e and looked up in the lens's frame.
class TurnedSingleLensPhotoMapper {
 public:
  TurnedSingleLensPhotoMapper(const LensImage& lens, int columns, PhotoOrientation orientation,
                              const ViewAngles& orient)
      : lens_(lens),
        scale_(lens),
        step_(2.0 * kPi / columns),
        columns_(columns),
        frame_(lens_frame(orientation) * view_rotation(orient)) {
    // Per column the lens-frame image of the direction's level part.
    const auto size = static_cast<std::size_t>(columns);
    level_.resize(size);
    for (std::size_t j = 0; j < size; ++j) {
      const double yaw = static_cast<double>(j) * step_ - kPi;
      level_[j] = frame_ * Direction{std::cos(yaw), std::sin(yaw), 0.0};
    }
  }

  void fill_row(int row, FixedMapPoint* out) const {
    const double pitch = kPi / 2.0 - row * step_;
    const double level = std::cos(pitch);
    const Direction up = frame_ * Direction{0.0, 0.0, std::sin(pitch)};
    for (int j = 0; j < columns_; ++j) {
      const Direction& l = level_[static_cast<std::size_t>(j)];
      // (along the axis, photo x, photo y)
      const double along = level * l.forward + up.forward;
      const double across = level * l.right + up.right;
      const double down = level * l.up + up.up;
      float scale = 0.0f;
      if (!scale_.scale(1.0 - along, scale)) {
        out[j] = kNoSourcePixel;
        continue;
      }
      const float x = static_cast<float>(across) * scale;
      const float y = static_cast<float>(down) * scale;
      out[j] = lens_.accept(x + lens_.centre_x(), y + lens_.centre_y());
    }
  }

 private:
  LensImage lens_;
  OffAxisScale scale_;
  double step_;
  int columns_;
  Rotation frame_;
  std::vector<Direction> level_;
};

// The photo's planes and the bounds a stored position must respect.
struct SourcePhoto {
  // These are pointers into the caller's buffer, which has to stay alive while the photo is being
  // remapped.
  Yuv420View planes;
  int width;
  int height;

  // remap_single_lens_photo gets its map from the caller, so positions are compared with the size
  // of this photo before any pixel is read. In a photo 4 pixels wide the largest x is 768.
  bool contains(FixedMapPoint point) const {
    return point.x >= 0 && point.y >= 0 && point.x <= (width - 1) * 256 &&
           point.y <= (height - 1) * 256;
  }
};

// Bilinear with 8-bit weights and one rounding; the neighbour beyond the
// last column or row is the edge pixel itself (its weight is zero there).
std::uint8_t sample_luma(const SourcePhoto& photo, FixedMapPoint point) {
  // The point must have passed contains: with no negative values, the shift gives the whole pixel
  // and the mask the fraction.
  const int ix = point.x >> 8;
  const int iy = point.y >> 8;
  const int fx = point.x & 255;
  const int fy = point.y & 255;
  const std::ptrdiff_t next_x = ix + 1 < photo.width ? 1 : 0;
  const std::ptrdiff_t next_y = iy + 1 < photo.height ? photo.planes.y_stride : 0;
  const std::uint8_t* p = photo.planes.y + iy * photo.planes.y_stride + ix;
  // The four weights add up to 65536, so the largest sum is 255 * 65536 + 32768, which fits an int
  // and shifts down to 255. Example: neighbours 100 and 200 with fx = 64 and fy = 0 give 125.
  const int top = p[next_x] * fx + p[0] * (256 - fx);
  const int bottom = p[next_y] * (256 - fx) + p[next_y + next_x] * fx;
  return static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
}

void remap_luma_row(const SourcePhoto& photo, const FixedMapPoint* map_row, int columns,
                    std::uint8_t* out) {
  for (int c = 0; c < columns; ++c) {
    const FixedMapPoint point = map_row[c];
    out[c] = photo.contains(point) ? sample_luma(photo, point) : kBlackLuma;
  }
}

// One U and one V sample per 2 x 2 block, from the block's top-left entry.
void remap_chroma_row(const SourcePhoto& photo, const FixedMapPoint* map_row,
                      int chroma_columns, std::uint8_t* u_out, std::uint8_t* v_out) {
  // An odd side has no chroma sample for its last luma column or row. With a width of 5, luma
  // column 4 would give chroma column 2, but the last one is 1, hence the clamping below.
  const int last_column = photo.width / 2 - 1;
  const int last_row = photo.height / 2 - 1;
  for (int c = 0; c < chroma_columns; ++c) {
    const FixedMapPoint point = map_row[2 * c];
    if (!photo.contains(point)) {
      u_out[c] = kNeutralChroma;
      v_out[c] = kNeutralChroma;
      continue;
    }
    const int column = std::min((point.x >> 8) / 2, last_column);
    const int row = std::min((point.y >> 8) / 2, last_row);
    u_out[c] = photo.planes.u[row * photo.planes.u_stride + column];
    v_out[c] = photo.planes.v[row * photo.planes.v_stride + column];
  }
}

// Remaps luma rows 2 * pair and 2 * pair + 1 and chroma row pair.
// map_rows[0] and map_rows[1] are the map rows of the two luma rows.
void remap_row_pair(const SourcePhoto& photo, const FixedMapPoint* const map_rows[2], int pair,
                    const Yuv420Target& out, int columns, int rows) {
  for (int i = 0; i < 2 && 2 * pair + i < rows; ++i)
    remap_luma_row(photo, map_rows[i], columns, out.y + (2 * pair + i) * out.y_stride);
  // An odd last luma row or column has chroma of its own.
  remap_chroma_row(photo, map_rows[0], yuv420_chroma_side(columns), out.u + pair * out.u_stride,
                   out.v + pair * out.v_stride);
}

// A photo needs at least 2 x 2 pixels to have a chroma sample at all; otherwise last_column or
// last_row would be -1.
bool valid_photo(const std::uint8_t* source, int width, int height) {
  return source != nullptr && valid_side(width, 2) && valid_side(height, 2);
}

// Fills map row by row on the row threads.
template <typename Mapper>
bool build_map(const Mapper& mapper, FixedMapPoint* map, int columns, int rows) {
  for_each_row_band(rows, row_thread_count(), [&](int begin, int end) {
    for (int row = begin; row < end; ++row)
      mapper.fill_row(row, map + static_cast<std::ptrdiff_t>(row) * columns);
  });
  return true;
}

// Maps each pair of rows just before remapping it.
template <typename Mapper>
void remap_rows(const Mapper& mapper, const SourcePhoto& photo, const Yuv420Target& out,
                int columns, int rows) {
  // Two map rows per thread, allocated before any thread starts.
  std::vector<FixedMapPoint> scratch(static_cast<std::size_t>(columns) * 2 * kMaxRowThreads);
  for_each_row_band((rows + 1) / 2, row_thread_count(), [&](int begin, int end) {
    FixedMapPoint* first = scratch.data() + (begin == 0 ? 0 : 2 * columns);
    const FixedMapPoint* const map_rows[2] = {first, first + columns};
    for (int pair = begin; pair < end; ++pair) {
      mapper.fill_row(2 * pair, first);
      if (2 * pair + 1 < rows) mapper.fill_row(2 * pair + 1, first + columns);
      remap_row_pair(photo, map_rows, pair, out, columns, rows);
    }
  });
}

bool valid_map_request(int width, int height, FixedMapPoint* map, int columns, int rows,
                       PhotoOrientation orientation) {
  return map != nullptr && is_photo_orientation(orientation) && valid_side(width, 1) &&
         valid_side(height, 1) && valid_side(columns, 1) && valid_side(rows, 1);
}

bool valid_rows_request(const std::uint8_t* source, int width, int height,
                        const std::uint8_t* destination, int columns, int rows,
                        PhotoOrientation orientation) {
  return valid_photo(source, width, height) && destination != nullptr &&
         is_photo_orientation(orientation) && valid_side(columns, 1) && valid_side(rows, 1);
}

}  // namespace

bool build_single_lens_photo_map(int width, int height, int centre_x, int centre_y, int radius,
                                 FixedMapPoint* map, int columns, int rows,
                                 PhotoOrientation orientation) {
  if (!valid_map_request(width, height, map, columns, rows, orientation)) return false;
  try {
    const LensImage lens(width, height, centre_x, centre_y, radius);
    return build_map(SingleLensPhotoMapper(lens, columns, orientation), map, columns, rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool build_single_lens_photo_map(int width, int height, int centre_x, int centre_y, int radius,
                                 FixedMapPoint* map, int columns, int rows,
                                 PhotoOrientation orientation, const ViewAngles& orient) {
  if (!turns(orient))
    return build_single_lens_photo_map(width, height, centre_x, centre_y, radius, map, columns,
                                       rows, orientation);
  if (!valid_map_request(width, height, map, columns, rows, orientation)) return false;
  try {
    const LensImage lens(width, height, centre_x, centre_y, radius);
    return build_map(TurnedSingleLensPhotoMapper(lens, columns, orientation, orient), map,
                     columns, rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool remap_single_lens_photo(const std::uint8_t* source, int width, int height,
                             std::uint8_t* destination, int columns, int rows,
                             const FixedMapPoint* map) {
  if (!valid_photo(source, width, height) || destination == nullptr || map == nullptr ||
      !valid_side(columns, 1) || !valid_side(rows, 1))
    return false;
  const SourcePhoto photo{packed_yuv420(source, width, height), width, height};
  const Yuv420Target out = packed_yuv420(destination, columns, rows);
  // Rounding up gives the last row of an odd height a pair of its own.
  for_each_row_band((rows + 1) / 2, row_thread_count(), [&](int begin, int end) {
    for (int pair = begin; pair < end; ++pair) {
      const FixedMapPoint* first = map + static_cast<std::ptrdiff_t>(2 * pair) * columns;
      // For an odd height the second pointer of the last pair is the end of the map;
      // remap_row_pair does not read through it.
      const FixedMapPoint* const map_rows[2] = {first, first + columns};
      remap_row_pair(photo, map_rows, pair, out, columns, rows);
    }
  });
  return true;
}

bool remap_single_lens_photo_rows(const std::uint8_t* source, int width, int height,
                                  int centre_x, int centre_y, int radius,
                                  std::uint8_t* destination, int columns, int rows,
                                  PhotoOrientation orientation) {
  if (!valid_rows_request(source, width, height, destination, columns, rows, orientation))
    return false;
  try {
    const LensImage lens(width, height, centre_x, centre_y, radius);
    remap_rows(SingleLensPhotoMapper(lens, columns, orientation),
               SourcePhoto{packed_yuv420(source, width, height), width, height},
               packed_yuv420(destination, columns, rows), columns, rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool remap_single_lens_photo_rows(const std::uint8_t* source, int width, int height,
                                  int centre_x, int centre_y, int radius,
                                  std::uint8_t* destination, int columns, int rows,
                                  PhotoOrientation orientation, const ViewAngles& orient) {
  if (!turns(orient))
    return remap_single_lens_photo_rows(source, width, height, centre_x, centre_y, radius,
                                        destination, columns, rows, orientation);
  if (!valid_rows_request(source, width, height, destination, columns, rows, orientation))
    return false;
  try {
    const LensImage lens(width, height, centre_x, centre_y, radius);
    remap_rows(TurnedSingleLensPhotoMapper(lens, columns, orientation, orient),
               SourcePhoto{packed_yuv420(source, width, height), width, height},
               packed_yuv420(destination, columns, rows), columns, rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace stitch
