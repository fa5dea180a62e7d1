#pragma once
#include <vector>

#include "stitch/lens_calibration.h"
#include "stitch/lens_curve.h"
#include "stitch/lens_map.h"
#include "stitch/photo_orientation.h"
#include "stitch/seam_correction.h"

// Where each pixel of a dual-lens photo's two equirectangular strips comes
// from. Each lens fills one strip that covers its field of view: at
// orientations 0 and 180 a strip of strip_columns x strip_rows spans the
// field of view in longitude and all latitudes (lens 1 looks at the
// panorama's centre, lens 2 at its left and right edges); at 90 and 270 a
// strip spans all longitudes and the field of view's half from its lens's
// pole (lens 1 at the top at 270, at the bottom at 90). Orientations 180 and
// 90 turn both strips by half a turn: stored pixel (row, column) looks where
// the upright strip's (rows - row, columns - column) does, so that a camera
// held the other way up gives the same panorama to the pixel.
namespace stitch {

inline constexpr int kLens1 = 0;
inline constexpr int kLens2 = 1;
// Widest source or panorama accepted (a JPEG's limit).
inline constexpr int kMaxDualLensPhotoWidth = 65535;

// One lens in its own half of the source: the calibration's centre and
// radius scaled to the source, and what the map uses of them.
struct DualLensPhotoLens {
  float centre_x;
  float centre_y;
  float radius;
  int map_centre_x;  // the centre and radius truncated to whole pixels
  int map_centre_y;
  double focal;      // image radius of r = 1: whole-pixel radius / r(fov / 2)
};

struct DualLensPhotoGeometry {
  int source_width = 0;
  int source_height = 0;
  int output_width = 0;
  int output_height = 0;
  PhotoOrientation orientation = PhotoOrientation::kDegrees0;
  int strip_columns = 0;
  int strip_rows = 0;
  LensCurve curve{};
  double field_of_view = 0.0;  // degrees
  DualLensPhotoLens lenses[2]{};
  std::vector<float> profile;  // one radius factor per output column
  bool seam_corrected = false;
  SeamCorrection seam{};
  // Side by side, the trigonometry of the strip's columns (their longitude
  // from the lens axis) and rows (their angle from the panorama's lower
  // pole), in upright order and one past the strip, sines and cosines held
  // off zero as the map needs them.
  std::vector<double> column_sin;
  std::vector<double> column_cos;
  std::vector<double> row_sin;
  std::vector<double> row_cos;

  bool side_by_side() const {
    return orientation == PhotoOrientation::kDegrees0 ||
           orientation == PhotoOrientation::kDegrees180;
  }
  // Orientations whose strips are stored turned by half a turn.
  bool turned() const {
    return orientation == PhotoOrientation::kDegrees180 ||
           orientation == PhotoOrientation::kDegrees90;
  }
  // Positions are clamped to [0, last_x] x [0, last_y] of a lens's half, so
  // that a bilinear read of (x + 1, y + 1) stays inside it.
  int last_x() const { return source_width / 2 - 2; }
  int last_y() const { return source_height - 2; }
};

// Sets up geometry for a source of source_width x source_height (two lens
// images side by side) and a panorama of output_width x output_height.
// false for: a source or panorama whose width is not twice its height (of
// at least 2) or is wider than kMaxDualLensPhotoWidth, an
// orientation outside the four, a curve selector other than 0, 1 or 2, more
// than 50 seam entries, a field of view outside (0, 360] degrees or strips
// narrower or lower than 2 pixels. Throws std::bad_alloc when memory runs
// out.
bool prepare_dual_lens_photo_geometry(const DualLensCalibration& calibration, int source_width,
                                      int source_height, int output_width, int output_height,
                                      PhotoOrientation orientation,
                                      DualLensPhotoGeometry& geometry);

// A position in a lens's own half of the source, before clamping.
struct LensImagePosition {
  double x;
  double y;
};

// The exact position of strip pixel (row, column) of lens kLens1 or kLens2,
// in the strip's stored order; row in [0, strip_rows), column in
// [0, strip_columns).
LensImagePosition dual_lens_photo_position(const DualLensPhotoGeometry& geometry, int lens,
                                           int row, int column);

// The same formula at a fractional strip point (stored order): row in
// [0, strip_rows], column any; whole numbers give dual_lens_photo_position.
// For reads between the strip's pixels (a turned panorama).
LensImagePosition dual_lens_photo_position_at(const DualLensPhotoGeometry& geometry, int lens,
                                              double row, double column);

// Side by side, the same formula at the strip point that looks in
// direction (forward, right, up) of the unturned panorama (a unit vector),
// its strip angles taken from the direction itself rather than from sines
// of the point's indices.
LensImagePosition dual_lens_photo_position_towards(const DualLensPhotoGeometry& geometry,
                                                   int lens, double forward, double right,
                                                   double up);

// The position as the map stores it: clamped, single precision.
MapPoint clamp_to_lens_image(const DualLensPhotoGeometry& geometry, LensImagePosition position);

// Strip rows and columns (stored order) where the map's slope jumps, so
// that an interpolating grid can put nodes there. Side by side: where the
// row's sine or the column's cosine is held at its floor of 0.0001 (the
// panorama's poles, 90 degrees from the axes). Stacked: the columns where the
// radius profile changes slope.
std::vector<int> dual_lens_photo_row_bends(const DualLensPhotoGeometry& geometry);
std::vector<int> dual_lens_photo_column_bends(const DualLensPhotoGeometry& geometry);

// The full map of one lens: strip_rows x strip_columns entries, row-major.
// The stitcher itself only evaluates it on a coarse grid; the full map is
// for checking that grid.
void build_dual_lens_photo_map(const DualLensPhotoGeometry& geometry, int lens, MapPoint* map);

}  // namespace stitch
