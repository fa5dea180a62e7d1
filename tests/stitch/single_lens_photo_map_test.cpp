#include "stitch/single_lens_photo_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "stitch/lens_curve.h"
#include "stitch/lens_curve_tables.h"
#include "stitch/photo_test_images.h"

namespace stitch {
namespace {

using test::Yuv420Image;

constexpr double kPi = 3.14159265358979323846;
constexpr PhotoOrientation kOrientations[] = {PhotoOrientation::kDegrees0,
                                              PhotoOrientation::kDegrees90,
                                              PhotoOrientation::kDegrees180,
                                              PhotoOrientation::kDegrees270};

// A 1440 x 1080 photo: the job derives centre (720, 540) and radius 700 from
// a calibration centre of (960, 540) and radius 700.
struct Lens {
  int width = 1440;
  int height = 1080;
  int centre_x = 720;
  int centre_y = 540;
  int radius = 700;
};

std::vector<FixedMapPoint> photo_map(const Lens& lens, int columns, int rows,
                                     PhotoOrientation orientation) {
  std::vector<FixedMapPoint> map(static_cast<std::size_t>(columns) * rows, FixedMapPoint{-7, -7});
  EXPECT_TRUE(build_single_lens_photo_map(lens.width, lens.height, lens.centre_x, lens.centre_y,
                                          lens.radius, map.data(), columns, rows, orientation));
  return map;
}

bool no_source(FixedMapPoint point) { return point.x == -1 && point.y == -1; }

TEST(SingleLensPhotoMap, RefusesWhatItCannotMap) {
  struct Case {
    int width, height, columns, rows, orientation;
    bool null_map;
  };
  const Case cases[] = {
      {1440, 1080, 1440, 720, 45, false},   {1440, 1080, 1440, 720, -90, false},
      {1440, 1080, 1440, 720, 0, true},     {0, 1080, 1440, 720, 0, false},
      {1440, -2, 1440, 720, 0, false},      {1440, 1080, 0, 720, 0, false},
      {1440, 1080, 1440, -720, 0, false},   {70000, 1080, 1440, 720, 0, false},
      {1440, 1080, 65536, 720, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<FixedMapPoint> map(16, FixedMapPoint{-7, -7});
    EXPECT_FALSE(build_single_lens_photo_map(c.width, c.height, 720, 540, 700,
                                             c.null_map ? nullptr : map.data(), c.columns, c.rows,
                                             static_cast<PhotoOrientation>(c.orientation)))
        << c.width << "x" << c.height << " -> " << c.columns << "x" << c.rows << " at "
        << c.orientation;
    EXPECT_EQ(map[0].x, -7);
  }
  Yuv420Image source(8, 8), out(8, 4);
  std::vector<FixedMapPoint> map(32, kNoSourcePixel);
  EXPECT_FALSE(remap_single_lens_photo(nullptr, 8, 8, out.y(), 8, 4, map.data()));
  EXPECT_FALSE(remap_single_lens_photo(source.y(), 8, 8, nullptr, 8, 4, map.data()));
  EXPECT_FALSE(remap_single_lens_photo(source.y(), 8, 8, out.y(), 8, 4, nullptr));
  EXPECT_FALSE(remap_single_lens_photo(source.y(), 1, 8, out.y(), 8, 4, map.data()));
  EXPECT_FALSE(remap_single_lens_photo_rows(source.y(), 8, 8, 4, 4, 3, out.y(), 8, 4,
                                            static_cast<PhotoOrientation>(100)));
}

// Numbers from a damaged calibration still give a map of positions inside
// the photo or none, and a remap that stays inside the planes.
TEST(SingleLensPhotoMap, SurvivesAbsurdLensNumbers) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  const int lenses[][3] = {{big, big, big}, {small, small, small}, {0, 0, 0},
                           {720, 540, -700}, {720, 540, big}, {-100000, 540, 700}};
  const int width = 320, height = 240, columns = 320, rows = 160;
  const Yuv420Image source = test::smooth_photo(width, height, 2);
  for (const auto& lens : lenses) {
    for (const PhotoOrientation orientation : kOrientations) {
      std::vector<FixedMapPoint> map(static_cast<std::size_t>(columns) * rows);
      ASSERT_TRUE(build_single_lens_photo_map(width, height, lens[0], lens[1], lens[2], map.data(),
                                              columns, rows, orientation));
      for (const FixedMapPoint p : map) {
        ASSERT_TRUE(no_source(p) || (p.x >= 0 && p.x <= (width - 1) * 256 && p.y >= 0 &&
                                     p.y <= (height - 1) * 256))
            << lens[0] << "," << lens[1] << "," << lens[2];
      }
      Yuv420Image out(columns, rows);
      EXPECT_TRUE(remap_single_lens_photo_rows(source.y(), width, height, lens[0], lens[1],
                                               lens[2], out.y(), columns, rows, orientation));
    }
  }
}

// Lens up: row 0 looks along the axis, so every entry is the centre; rows
// beyond 95 degrees see nothing.
TEST(SingleLensPhotoMap, UprightRowsRunFromTheAxisToTheImageCircle) {
  const Lens lens;
  const int columns = 1440, rows = 720;
  const auto map = photo_map(lens, columns, rows, PhotoOrientation::kDegrees0);
  for (int j = 0; j < columns; ++j) {
    EXPECT_EQ(map[j].x, lens.centre_x * 256) << j;
    EXPECT_EQ(map[j].y, lens.centre_y * 256) << j;
  }
  const double step_degrees = 360.0 / columns;
  for (int k = 0; k < rows; ++k) {
    const double theta = k * step_degrees;
    if (std::fabs(theta - 95.0) < 0.5) continue;  // the edge row itself
    int seen = 0;
    for (int j = 0; j < columns; ++j) seen += no_source(map[static_cast<std::size_t>(k) * columns + j]) ? 0 : 1;
    // The image circle (radius 700 around (720, 540)) is cut by the frame
    // at the top and bottom, so rows towards 95 degrees see only part.
    if (theta > 95.0)
      EXPECT_EQ(seen, 0) << "row " << k;
    else if (theta < 40.0)
      EXPECT_EQ(seen, columns) << "row " << k;
    else
      EXPECT_GT(seen, 0) << "row " << k;
  }
}

// Rows whose angle falls on a sample of curve 0 lie on the sample's radius
// (scaled so that 95 degrees is the radius), turning from 360 degrees
// downward along the row.
TEST(SingleLensPhotoMap, UprightRowsFollowCurveZero) {
  const Lens lens{3000, 3000, 1500, 1500, 1400};
  const int columns = 3600, rows = 1800;  // 0.1 degree: sample m sits on row 19 m
  const auto map = photo_map(lens, columns, rows, PhotoOrientation::kDegrees0);
  for (int sample = 1; sample <= 50; sample += 7) {
    const int k = 19 * sample;
    const double rho = lens.radius * double{lens_tables::kCurve0[sample]} / 1.4576191;
    for (int j = 0; j < columns; j += 97) {
      const double azimuth = 2 * kPi - j * 2 * kPi / columns;
      const FixedMapPoint p = map[static_cast<std::size_t>(k) * columns + j];
      ASSERT_FALSE(no_source(p)) << k << "," << j;
      EXPECT_NEAR(p.x / 256.0, lens.centre_x + rho * std::cos(azimuth), 0.02) << k << "," << j;
      EXPECT_NEAR(p.y / 256.0, lens.centre_y + rho * std::sin(azimuth), 0.02) << k << "," << j;
    }
  }
}

// Orientation 180 looks at the same directions as 0 turned by half a turn
// (row k is row rows - k, column j is column -j); 90 is 270 turned alike.
TEST(SingleLensPhotoMap, HalfTurnsMirrorEachOther) {
  const Lens lens;
  const int columns = 720, rows = 360;
  for (const auto& [turned, plain] :
       {std::pair{PhotoOrientation::kDegrees180, PhotoOrientation::kDegrees0},
        std::pair{PhotoOrientation::kDegrees90, PhotoOrientation::kDegrees270}}) {
    const auto a = photo_map(lens, columns, rows, turned);
    const auto b = photo_map(lens, columns, rows, plain);
    int compared = 0;
    for (int k = 1; k < rows; ++k) {
      for (int j = 0; j < columns; ++j) {
        const FixedMapPoint p = a[static_cast<std::size_t>(k) * columns + j];
        const FixedMapPoint q = b[static_cast<std::size_t>(rows - k) * columns + (columns - j) % columns];
        if (no_source(p) || no_source(q)) {
          // Only the rim may differ, where float rounding decides.
          continue;
        }
        ++compared;
        ASSERT_NEAR(p.x, q.x, 2) << static_cast<int>(turned) << " " << k << "," << j;
        ASSERT_NEAR(p.y, q.y, 2) << static_cast<int>(turned) << " " << k << "," << j;
      }
    }
    EXPECT_GT(compared, columns * rows / 4);
  }
}

// Sideways the axis lies on the horizon in the middle column. Every pixel
// looks along a unit vector (image x, image y, axis) of the panorama's
// sphere; its position is the curve's radius at the angle to the axis, in
// the vector's direction across the image.
TEST(SingleLensPhotoMap, SidewaysPixelsLookWhereTheirSphereDirectionPoints) {
  const Lens lens;
  const int columns = 1440, rows = 720;
  const double step = 2 * kPi / columns;
  const double focal = lens.radius / 1.4576191;
  for (const PhotoOrientation orientation :
       {PhotoOrientation::kDegrees90, PhotoOrientation::kDegrees270}) {
    const auto map = photo_map(lens, columns, rows, orientation);
    const bool clockwise = orientation == PhotoOrientation::kDegrees270;
    // The axis pixel.
    const FixedMapPoint axis = map[static_cast<std::size_t>(rows / 2) * columns + columns / 2];
    EXPECT_NEAR(axis.x / 256.0, lens.centre_x, 0.05);
    EXPECT_NEAR(axis.y / 256.0, lens.centre_y, 0.05);
    const LensCurve& curve = *lens_curve(0);
    for (int k = 0; k < rows; k += 13) {
      for (int i = 0; i < columns; i += 17) {
        const double b = clockwise ? k * step : kPi - k * step;
        const double a = clockwise ? kPi - i * step : -kPi + i * step;
        const double across = std::sin(b) * std::sin(a);
        const double down = std::cos(b);
        const double along = std::sin(b) * std::cos(a);
        const double theta = std::acos(along);
        const FixedMapPoint p = map[static_cast<std::size_t>(k) * columns + i];
        if (theta > 95.0 * kPi / 180.0 - 1e-6) {
          EXPECT_TRUE(no_source(p)) << k << "," << i;
          continue;
        }
        const double rho = lens_curve_radius(curve, theta, focal);
        const double length = std::hypot(across, down);
        const double x = lens.centre_x + rho * across / length;
        const double y = lens.centre_y + rho * down / length;
        if (x < 0 || y < 0 || x > lens.width - 1 || y > lens.height - 1) {
          EXPECT_TRUE(no_source(p)) << k << "," << i;
          continue;
        }
        ASSERT_FALSE(no_source(p)) << k << "," << i;
        EXPECT_NEAR(p.x / 256.0, x, 0.03) << static_cast<int>(orientation) << " " << k << "," << i;
        EXPECT_NEAR(p.y / 256.0, y, 0.03) << static_cast<int>(orientation) << " " << k << "," << i;
      }
    }
  }
}

// The lens centre on the last column and last row: row 0 of the upright
// map points exactly there, is accepted, and the remap repeats the edge
// pixel instead of reading beyond the plane.
TEST(SingleLensPhotoMap, APositionOnTheLastColumnAndRowIsAccepted) {
  const int width = 64, height = 48;
  Yuv420Image source = test::smooth_photo(width, height, 5);
  source.luma(height - 1, width - 1) = 231;
  source.chroma_u(height / 2 - 1, width / 2 - 1) = 17;
  const int columns = 64, rows = 32;
  std::vector<FixedMapPoint> map(static_cast<std::size_t>(columns) * rows);
  ASSERT_TRUE(build_single_lens_photo_map(width, height, width - 1, height - 1, 30, map.data(),
                                          columns, rows, PhotoOrientation::kDegrees0));
  for (int j = 0; j < columns; ++j) {
    EXPECT_EQ(map[j].x, (width - 1) * 256);
    EXPECT_EQ(map[j].y, (height - 1) * 256);
  }
  Yuv420Image out(columns, rows, 9, 9);
  ASSERT_TRUE(remap_single_lens_photo(source.y(), width, height, out.y(), columns, rows, map.data()));
  for (int j = 0; j < columns; ++j) EXPECT_EQ(out.luma(0, j), 231) << j;
  for (int j = 0; j < columns / 2; ++j) EXPECT_EQ(out.chroma_u(0, j), 17) << j;
}

// The remap's arithmetic on a hand-made map: 8-bit weights with one
// rounding, chroma from each block's top-left entry, black for no source.
TEST(SingleLensPhotoRemap, SamplesLumaBilinearlyAndChromaPerBlock) {
  const int width = 8, height = 6;
  Yuv420Image source(width, height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) source.luma(r, c) = static_cast<std::uint8_t>(10 + 30 * c + 7 * r * r);
  for (int r = 0; r < height / 2; ++r) {
    for (int c = 0; c < width / 2; ++c) {
      source.chroma_u(r, c) = static_cast<std::uint8_t>(50 + 10 * r + c);
      source.chroma_v(r, c) = static_cast<std::uint8_t>(200 - 10 * r - c);
    }
  }
  const auto fixed = [](double x, double y) {
    return FixedMapPoint{static_cast<std::int32_t>(x * 256), static_cast<std::int32_t>(y * 256)};
  };
  // Row 0: (2.5, 1.25), (0, 0), (7, 5) corner, none.
  // Row 1: (3.75, 4.5), (6.125, 2), none, (5, 3.5).
  const std::vector<FixedMapPoint> map = {fixed(2.5, 1.25), fixed(0, 0),    fixed(7, 5), kNoSourcePixel,
                                          fixed(3.75, 4.5), fixed(6.125, 2), kNoSourcePixel, fixed(5, 3.5)};
  const auto expected_luma = [&](FixedMapPoint p) -> int {
    if (p.x < 0) return 0;
    const int ix = p.x / 256, iy = p.y / 256, fx = p.x % 256, fy = p.y % 256;
    const auto at = [&](int r, int c) -> int {
      return source.luma(std::min(r, height - 1), std::min(c, width - 1));
    };
    const int top = at(iy, ix) * (256 - fx) + at(iy, ix + 1) * fx;
    const int bottom = at(iy + 1, ix) * (256 - fx) + at(iy + 1, ix + 1) * fx;
    return (top * (256 - fy) + bottom * fy + 32768) / 65536;
  };
  Yuv420Image out(4, 2, 77, 77);
  ASSERT_TRUE(remap_single_lens_photo(source.y(), width, height, out.y(), 4, 2, map.data()));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out.luma(i / 4, i % 4), expected_luma(map[static_cast<std::size_t>(i)])) << i;
  // By hand: (2.5, 1.25) lies between 77 and 107 on row 1 and 98 and 128
  // on row 2: 92 x 0.75 + 113 x 0.25 = 97.25.
  EXPECT_EQ(out.luma(0, 0), 97);
  // Blocks: top-left entries (2.5, 1.25) and (7, 5).
  EXPECT_EQ(out.chroma_u(0, 0), source.chroma_u(0, 1));
  EXPECT_EQ(out.chroma_v(0, 0), source.chroma_v(0, 1));
  EXPECT_EQ(out.chroma_u(0, 1), source.chroma_u(2, 3));
  EXPECT_EQ(out.chroma_v(0, 1), source.chroma_v(2, 3));
  // A block whose top-left entry sees nothing is neutral.
  const std::vector<FixedMapPoint> blank = {kNoSourcePixel, fixed(1, 1), fixed(1, 1), fixed(1, 1)};
  Yuv420Image small(2, 2, 77, 77);
  ASSERT_TRUE(remap_single_lens_photo(source.y(), width, height, small.y(), 2, 2, blank.data()));
  EXPECT_EQ(small.luma(0, 0), 0);
  EXPECT_EQ(small.chroma_u(0, 0), 128);
  EXPECT_EQ(small.chroma_v(0, 0), 128);
}

// Entries beyond the photo (a map from elsewhere) are black, not reads
// outside the planes.
TEST(SingleLensPhotoRemap, TreatsPositionsOutsideThePhotoAsNoSource) {
  const int width = 16, height = 8;
  const Yuv420Image source = test::smooth_photo(width, height, 3);
  const std::vector<FixedMapPoint> map = {{16 * 256, 0}, {0, 8 * 256}, {-5, 3}, {3, -1}};
  Yuv420Image out(2, 2, 77, 77);
  ASSERT_TRUE(remap_single_lens_photo(source.y(), width, height, out.y(), 2, 2, map.data()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.luma(i / 2, i % 2), 0) << i;
  EXPECT_EQ(out.chroma_u(0, 0), 128);
}

// The row-by-row remap is the map followed by the remap, byte for byte, in
// every orientation, and writes the whole panorama.
TEST(SingleLensPhotoRemap, RowByRowEqualsMapThenRemap) {
  const Lens lens;
  const int columns = 1440, rows = 720;
  const Yuv420Image source = test::smooth_photo(lens.width, lens.height, 11, 20);
  for (const PhotoOrientation orientation : kOrientations) {
    const auto map = photo_map(lens, columns, rows, orientation);
    Yuv420Image mapped(columns, rows, 0, 128);
    ASSERT_TRUE(remap_single_lens_photo(source.y(), lens.width, lens.height, mapped.y(), columns,
                                        rows, map.data()));
    for (const std::uint8_t fill : {std::uint8_t{0x5a}, std::uint8_t{0xa5}}) {
      Yuv420Image direct(columns, rows, fill, fill);
      ASSERT_TRUE(remap_single_lens_photo_rows(source.y(), lens.width, lens.height, lens.centre_x,
                                               lens.centre_y, lens.radius, direct.y(), columns,
                                               rows, orientation));
      EXPECT_TRUE(direct.bytes == mapped.bytes) << static_cast<int>(orientation);
    }
    // A panorama of an odd size: no reads or writes beyond its planes, and
    // its last chroma row and column written like the others (two fills
    // give the same bytes).
    Yuv420Image odd[2] = {Yuv420Image(columns - 1, rows - 1, 3, 3),
                          Yuv420Image(columns - 1, rows - 1, 250, 250)};
    for (Yuv420Image& image : odd)
      EXPECT_TRUE(remap_single_lens_photo_rows(source.y(), lens.width, lens.height,
                                               lens.centre_x, lens.centre_y, lens.radius,
                                               image.y(), columns - 1, rows - 1, orientation));
    EXPECT_TRUE(odd[0].bytes == odd[1].bytes) << static_cast<int>(orientation);
  }
}

}  // namespace
}  // namespace stitch
