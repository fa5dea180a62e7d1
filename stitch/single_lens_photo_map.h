#pragma once
#include <cstdint>

#include "stitch/photo_orientation.h"
#include "stitch/view_rotation.h"

// The panorama of a single-lens photo (camera type 1): for every output
// pixel a fixed-point position in the fisheye photo, then bilinear luma and
// nearest chroma from planar YUV 4:2:0. The output has `columns` columns and
// `rows` rows (the photo job passes W and W / 2); one column and one row both
// span 2 pi / columns.
namespace stitch {

// A source position in 1/256 pixel (trunc(position x 256)); (-1, -1) means
// that no pixel of the photo looks that way and the output pixel is black.
struct FixedMapPoint {
  std::int32_t x;
  std::int32_t y;
};

inline constexpr FixedMapPoint kNoSourcePixel{-1, -1};

// Largest photo or panorama side the photo maps accept (a JPEG's limit).
inline constexpr int kMaxPhotoSide = 65535;

// Fills map with columns x rows entries, row-major. width and height are the
// decoded photo's size, centre and radius the lens circle in photo pixels.
// Orientation 0 puts the lens axis at the top pole, 180 at the bottom pole,
// 90 and 270 on the horizon in the middle column. false, and map untouched,
// for an orientation outside the four, a null map or a size outside
// 1 .. kMaxPhotoSide.
bool build_single_lens_photo_map(int width, int height, int centre_x, int centre_y, int radius,
                                 FixedMapPoint* map, int columns, int rows,
                                 PhotoOrientation orientation);
// The same, turned by orient after the orientation (see view_rotation.h):
// the output pixel looking in direction e shows what the unturned panorama
// shows in direction view_rotation(orient) e, worked out from the photo in
// one map. Column j, row r look along yaw (j - columns / 2) x 360 / columns
// and pitch 90 - r x 360 / columns degrees (panorama_direction's pixels
// when rows is columns / 2). The positions agree with the unturned map's to
// within their rounding (a few 1/256 pixel); all angles zero gives exactly
// the unturned map.
bool build_single_lens_photo_map(int width, int height, int centre_x, int centre_y, int radius,
                                 FixedMapPoint* map, int columns, int rows,
                                 PhotoOrientation orientation, const ViewAngles& orient);

// Writes the whole columns x rows panorama into destination (packed planar
// YUV 4:2:0) from source (packed planar YUV 4:2:0 of width x height) through
// map. Entries that are not positions inside the photo come out black (luma
// 0, chroma 128); a position on the last column or row repeats the edge
// pixel. false, and nothing written, for null buffers, a photo smaller than
// 2 x 2 or sizes above kMaxPhotoSide.
bool remap_single_lens_photo(const std::uint8_t* source, int width, int height,
                             std::uint8_t* destination, int columns, int rows,
                             const FixedMapPoint* map);

// The same panorama without the full map: each pair of rows is mapped just
// before it is remapped, on two threads. The output is byte for byte that of
// build_single_lens_photo_map followed by remap_single_lens_photo, using
// 16 x columns bytes of map per thread instead of 8 x columns x rows.
bool remap_single_lens_photo_rows(const std::uint8_t* source, int width, int height,
                                  int centre_x, int centre_y, int radius,
                                  std::uint8_t* destination, int columns, int rows,
                                  PhotoOrientation orientation);
// The same turned by orient, as the turned build_single_lens_photo_map maps
// it; all angles zero gives exactly the unturned panorama.
bool remap_single_lens_photo_rows(const std::uint8_t* source, int width, int height,
                                  int centre_x, int centre_y, int radius,
                                  std::uint8_t* destination, int columns, int rows,
                                  PhotoOrientation orientation, const ViewAngles& orient);

}  // namespace stitch
