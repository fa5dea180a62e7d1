// The turned single-lens map (--orient) against the unturned one it turns:
// no turn and a full turn give the unturned map, a turn about one axis
// moves the unturned map by whole pixels where the panorama's grid allows
// it (a yaw moves every column, a pitch the rows of the forward meridian, a
// roll the rows of the right and left meridians), and a turn between
// pixels looks where its turned rays point, in every way the camera may be
// held; the row-by-row remap of a turn is its map's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "stitch/lens_curve.h"
#include "stitch/photo_test_images.h"
#include "stitch/single_lens_photo_map.h"
#include "stitch/view_rotation.h"

namespace stitch {
namespace {

using test::Yuv420Image;

constexpr PhotoOrientation kOrientations[] = {PhotoOrientation::kDegrees0,
                                              PhotoOrientation::kDegrees90,
                                              PhotoOrientation::kDegrees180,
                                              PhotoOrientation::kDegrees270};

// The job's 1440 x 1080 single-lens photo: centre (720, 540), radius 700,
// into a 1440 x 720 panorama (a quarter degree a pixel).
constexpr int kWidth = 1440, kHeight = 1080, kCentreX = 720, kCentreY = 540, kRadius = 700;
constexpr int kColumns = 1440, kRows = 720;
constexpr double kPixelsPerDegree = kColumns / 360.0;

std::vector<FixedMapPoint> unturned_map(PhotoOrientation orientation) {
  std::vector<FixedMapPoint> map(static_cast<std::size_t>(kColumns) * kRows);
  EXPECT_TRUE(build_single_lens_photo_map(kWidth, kHeight, kCentreX, kCentreY, kRadius, map.data(),
                                          kColumns, kRows, orientation));
  return map;
}

std::vector<FixedMapPoint> turned_map(PhotoOrientation orientation, const ViewAngles& orient) {
  std::vector<FixedMapPoint> map(static_cast<std::size_t>(kColumns) * kRows, FixedMapPoint{-7, -7});
  EXPECT_TRUE(build_single_lens_photo_map(kWidth, kHeight, kCentreX, kCentreY, kRadius, map.data(),
                                          kColumns, kRows, orientation, orient));
  return map;
}

bool no_source(FixedMapPoint p) { return p.x == -1 && p.y == -1; }

FixedMapPoint at(const std::vector<FixedMapPoint>& map, int row, int column) {
  return map[static_cast<std::size_t>(row) * kColumns + column];
}

// How far apart two maps are over the pixels compared: the largest step
// in 1/256 pixel where both see the photo, and how many pixels one sees
// and the other does not (only the image circle's rim, where rounding
// decides).
struct MapGap {
  int largest = 0;
  long compared = 0;
  long one_sided = 0;
  void add(FixedMapPoint p, FixedMapPoint q) {
    if (no_source(p) != no_source(q)) {
      ++one_sided;
      return;
    }
    if (no_source(p)) return;
    ++compared;
    largest = std::max({largest, std::abs(p.x - q.x), std::abs(p.y - q.y)});
  }
};

// Measured: a turn that lands on whole pixels moves no position by more
// than 1/256 pixel, except 6/256 on the two side meridians of a camera held
// sideways (the unturned map keeps the cosine there away from zero, the
// turned one needs no such floor). Towards the image circle's rim a
// pixel's row and column neighbours lie about 3 photo pixels away, so a map
// moved by one pixel differs by hundreds of 1/256 somewhere.
constexpr int kLargestRoundingStep = 8;
// Held upright or upside down, the image circle's rim falls along one row of
// the panorama, which float rounding puts in or out (measured: 806 pixels at
// 180 degrees, none otherwise).
constexpr long kLargestRim = kColumns;

TEST(TurnedSingleLensPhotoMap, NoTurnIsTheUnturnedMapByteForByte) {
  for (const PhotoOrientation orientation : kOrientations) {
    const auto unturned = unturned_map(orientation);
    const auto zero = turned_map(orientation, ViewAngles{0, 0, 0});
    EXPECT_EQ(std::memcmp(unturned.data(), zero.data(), unturned.size() * sizeof(FixedMapPoint)), 0)
        << static_cast<int>(orientation);
    const Yuv420Image source = test::smooth_photo(kWidth, kHeight, 11, 20);
    Yuv420Image plain(kColumns, kRows), turned(kColumns, kRows, 9, 9);
    ASSERT_TRUE(remap_single_lens_photo_rows(source.y(), kWidth, kHeight, kCentreX, kCentreY,
                                             kRadius, plain.y(), kColumns, kRows, orientation));
    ASSERT_TRUE(remap_single_lens_photo_rows(source.y(), kWidth, kHeight, kCentreX, kCentreY,
                                             kRadius, turned.y(), kColumns, kRows, orientation,
                                             ViewAngles{}));
    EXPECT_TRUE(plain.bytes == turned.bytes) << static_cast<int>(orientation);
  }
}

// Turns that are the identity as rotations: the turned code path gives the
// unturned positions up to rounding.
TEST(TurnedSingleLensPhotoMap, FullTurnsGiveTheUnturnedMap) {
  const ViewAngles identities[] = {{360, 0, 0}, {0, 0, -360}, {180, 180, 180}};
  for (const PhotoOrientation orientation : kOrientations) {
    const auto unturned = unturned_map(orientation);
    for (const ViewAngles& orient : identities) {
      const auto turned = turned_map(orientation, orient);
      MapGap gap;
      for (std::size_t i = 0; i < turned.size(); ++i) gap.add(turned[i], unturned[i]);
      std::printf("%d, %s: within %d/256 pixel, %ld rim pixels differ\n",
                  static_cast<int>(orientation), view_angles_text(orient).c_str(), gap.largest,
                  gap.one_sided);
      EXPECT_GT(gap.compared, static_cast<long>(kColumns) * kRows / 4);
      EXPECT_LE(gap.largest, kLargestRoundingStep) << view_angles_text(orient);
      EXPECT_LE(gap.one_sided, kLargestRim) << view_angles_text(orient);
    }
  }
}

// One axis at a time, where the turn moves pixels of the grid onto pixels
// of the grid: the output pixel (row, column) shows what the unturned map
// shows at (row + row_shift, column + column_shift).
struct SingleAxisCase {
  ViewAngles orient;
  const char* what;
  std::vector<int> columns;  // empty: all
  int row_shift;
  int column_shift;
};

TEST(TurnedSingleLensPhotoMap, SingleAxisTurnsMoveTheUnturnedMapByWholePixels) {
  const int quarter = kColumns / 4;
  const auto pixels = [](double degrees) { return static_cast<int>(degrees * kPixelsPerDegree); };
  const SingleAxisCase cases[] = {
      // The centre shows what lay at yaw 90: a quarter turn to the right.
      {{90, 0, 0}, "yaw right", {}, 0, quarter},
      {{-45, 0, 0}, "yaw left", {}, 0, -kColumns / 8},
      // The centre shows what lay 30 degrees up, the back what lay 30 down.
      {{0, 30, 0}, "pitch, forward", {kColumns / 2}, -pixels(30), 0},
      {{0, 30, 0}, "pitch, backward", {0}, pixels(30), 0},
      // A roll turns the picture clockwise: what lay higher on the right
      // comes down to the horizon, what lay lower on the left comes up.
      {{0, 0, 20}, "roll, right", {3 * quarter}, -pixels(20), 0},
      {{0, 0, 20}, "roll, left", {quarter}, pixels(20), 0},
  };
  for (const SingleAxisCase& c : cases) {
    long compared = 0;  // a camera held sideways sees nothing behind it
    for (const PhotoOrientation orientation : kOrientations) {
      const auto unturned = unturned_map(orientation);
      const auto turned = turned_map(orientation, c.orient);
      MapGap gap;
      for (int row = 0; row < kRows; ++row) {
        const int from_row = row + c.row_shift;
        if (from_row < 0 || from_row >= kRows) continue;  // over the pole
        const auto compare = [&](int column) {
          const int from_column = ((column + c.column_shift) % kColumns + kColumns) % kColumns;
          gap.add(at(turned, row, column), at(unturned, from_row, from_column));
        };
        if (c.columns.empty())
          for (int column = 0; column < kColumns; ++column) compare(column);
        else
          for (const int column : c.columns) compare(column);
      }
      std::printf("%d, %s: within %d/256 pixel over %ld pixels, %ld rim pixels differ\n",
                  static_cast<int>(orientation), c.what, gap.largest, gap.compared, gap.one_sided);
      compared += gap.compared;
      if (c.columns.empty()) {
        EXPECT_GT(gap.compared, kColumns * kRows / 4L) << c.what;
      }
      EXPECT_LE(gap.largest, kLargestRoundingStep) << static_cast<int>(orientation) << " " << c.what;
      EXPECT_LE(gap.one_sided, kLargestRim) << static_cast<int>(orientation) << " " << c.what;
    }
    EXPECT_GT(compared, 400) << c.what;
  }
}

// Every pixel of a turn that lands between pixels looks where its turned
// direction points: panorama_direction's ray turned by V, in the lens's
// frame (the unturned maps' own: held upright the axis is up, the photo's
// x towards the back and y to the right; upside down the axis is down, x
// towards the back, y to the left; sideways the axis is forward, x to the
// right and y down, or at 270 x to the left and y up), at the curve's
// radius for its angle to the axis.
TEST(TurnedSingleLensPhotoMap, TurnedPixelsLookWhereTheirTurnedDirectionPoints) {
  const Rotation frames[] = {{{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}},
                             {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
                             {{{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}},
                             {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
  const ViewAngles orient{30, -12, 7};
  const LensCurve& curve = *lens_curve(0);
  const double focal = kRadius / 1.4576191;
  const double last_theta = (curve.count - 1) * curve.delta;
  for (int k = 0; k < 4; ++k) {
    const auto map = turned_map(kOrientations[k], orient);
    const Rotation turn = frames[k] * view_rotation(orient);
    double largest = 0;
    long compared = 0;
    for (int row = 0; row < kRows; row += 3) {
      for (int column = 0; column < kColumns; column += 5) {
        const Direction d = turn * panorama_direction(column, row, kColumns, kRows);
        const double off_axis = std::hypot(d.right, d.up);
        const double theta = std::atan2(off_axis, d.forward);
        const FixedMapPoint p = at(map, row, column);
        // Leave the rim to rounding.
        if (std::fabs(theta - last_theta) < 1e-5) continue;
        const double rho = lens_curve_radius(curve, theta, focal);
        const double x = kCentreX + (off_axis > 0 ? rho * d.right / off_axis : 0);
        const double y = kCentreY + (off_axis > 0 ? rho * d.up / off_axis : 0);
        if (theta > last_theta || x < 0 || y < 0 || x > kWidth - 1 || y > kHeight - 1) {
          EXPECT_TRUE(no_source(p)) << k << ": " << row << "," << column;
          continue;
        }
        ASSERT_FALSE(no_source(p)) << k << ": " << row << "," << column;
        ++compared;
        largest = std::max({largest, std::fabs(p.x / 256.0 - x), std::fabs(p.y / 256.0 - y)});
      }
    }
    std::printf("%d: within %.5f pixel of the ray's position\n", static_cast<int>(kOrientations[k]),
                largest);
    EXPECT_GT(compared, kColumns * kRows / 15 / 4);
    // The truncation to 1/256 alone is up to 0.0039 pixel; measured 0.00395.
    EXPECT_LT(largest, 0.0042) << static_cast<int>(kOrientations[k]);
  }
}

// The panorama of a yaw of 90 degrees is the unturned panorama a quarter
// turn along: its luma within the rounding of the positions, its chroma
// read from the same blocks.
TEST(TurnedSingleLensPhotoMap, AQuarterYawShiftsThePanoramaByAQuarterOfItsColumns) {
  const Yuv420Image source = test::smooth_photo(kWidth, kHeight, 11, 20);
  const ViewAngles orient{90, 0, 0};
  for (const PhotoOrientation orientation : kOrientations) {
    Yuv420Image plain(kColumns, kRows), turned(kColumns, kRows);
    ASSERT_TRUE(remap_single_lens_photo_rows(source.y(), kWidth, kHeight, kCentreX, kCentreY,
                                             kRadius, plain.y(), kColumns, kRows, orientation));
    ASSERT_TRUE(remap_single_lens_photo_rows(source.y(), kWidth, kHeight, kCentreX, kCentreY,
                                             kRadius, turned.y(), kColumns, kRows, orientation,
                                             orient));
    // The rim row, seen by one and not the other, is left out.
    const auto plain_map = unturned_map(orientation);
    const auto turned_positions = turned_map(orientation, orient);
    const auto both_see = [&](int row, int column, int from_column) {
      return !no_source(at(turned_positions, row, column)) &&
             !no_source(at(plain_map, row, from_column));
    };
    int largest = 0;
    long differing = 0, chroma_differing = 0, compared = 0;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const int from = (column + kColumns / 4) % kColumns;
        if (!both_see(row, column, from)) continue;
        const int d = std::abs(turned.luma(row, column) - plain.luma(row, from));
        largest = std::max(largest, d);
        differing += d != 0;
        ++compared;
      }
    }
    for (int row = 0; row < kRows / 2; ++row) {
      for (int column = 0; column < kColumns / 2; ++column) {
        const int from = (column + kColumns / 8) % (kColumns / 2);
        if (!both_see(2 * row, 2 * column, 2 * from)) continue;
        chroma_differing += turned.chroma_u(row, column) != plain.chroma_u(row, from) ||
                            turned.chroma_v(row, column) != plain.chroma_v(row, from);
      }
    }
    std::printf("%d: luma within %d (%ld of %ld pixels differ), %ld chroma samples differ\n",
                static_cast<int>(orientation), largest, differing, compared, chroma_differing);
    EXPECT_GT(compared, kColumns * kRows / 4L);
    EXPECT_LE(largest, 1) << static_cast<int>(orientation);
    EXPECT_LT(differing, compared / 100) << static_cast<int>(orientation);
    // Nearest chroma: a 1/256 pixel step across a block's edge picks the
    // neighbouring block (measured: at most 73 of 122000 blocks).
    EXPECT_LT(chroma_differing, compared / 4 / 1000) << static_cast<int>(orientation);
  }
}

// The row-by-row remap of a turn is its map followed by the remap, byte for
// byte, on panoramas of even and odd sizes.
TEST(TurnedSingleLensPhotoMap, RowByRowEqualsMapThenRemap) {
  const Yuv420Image source = test::smooth_photo(kWidth, kHeight, 11, 20);
  const ViewAngles orient{30, -12, 7};
  for (const PhotoOrientation orientation : kOrientations) {
    for (const auto& [columns, rows] : {std::pair{kColumns, kRows}, std::pair{999, 499}}) {
      std::vector<FixedMapPoint> map(static_cast<std::size_t>(columns) * rows);
      ASSERT_TRUE(build_single_lens_photo_map(kWidth, kHeight, kCentreX, kCentreY, kRadius,
                                              map.data(), columns, rows, orientation, orient));
      Yuv420Image mapped(columns, rows, 0, 128), direct(columns, rows, 0x5a, 0xa5);
      ASSERT_TRUE(remap_single_lens_photo(source.y(), kWidth, kHeight, mapped.y(), columns, rows,
                                          map.data()));
      ASSERT_TRUE(remap_single_lens_photo_rows(source.y(), kWidth, kHeight, kCentreX, kCentreY,
                                               kRadius, direct.y(), columns, rows, orientation,
                                               orient));
      EXPECT_TRUE(direct.bytes == mapped.bytes) << static_cast<int>(orientation) << " " << columns;
    }
  }
}

// Damaged lens numbers and absurd angles still give positions inside the
// photo or none; what the unturned maps refuse, the turned ones refuse.
TEST(TurnedSingleLensPhotoMap, SurvivesAbsurdNumbersAndRefusesWhatTheUnturnedRefuses) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const int lenses[][3] = {{big, big, big}, {small, small, small}, {0, 0, 0}, {160, 120, -100},
                           {160, 120, 100}};
  const ViewAngles angles[] = {{30, -12, 7}, {1e300, -1e300, 1e18}, {nan, 0, 0}, {0, inf, 0}};
  const int width = 320, height = 240, columns = 320, rows = 160;
  const Yuv420Image source = test::smooth_photo(width, height, 2);
  for (const auto& lens : lenses) {
    for (const ViewAngles& orient : angles) {
      for (const PhotoOrientation orientation : kOrientations) {
        std::vector<FixedMapPoint> map(static_cast<std::size_t>(columns) * rows);
        ASSERT_TRUE(build_single_lens_photo_map(width, height, lens[0], lens[1], lens[2],
                                                map.data(), columns, rows, orientation, orient));
        for (const FixedMapPoint p : map)
          ASSERT_TRUE(no_source(p) || (p.x >= 0 && p.x <= (width - 1) * 256 && p.y >= 0 &&
                                       p.y <= (height - 1) * 256))
              << lens[0] << "," << lens[1] << "," << lens[2];
        Yuv420Image out(columns, rows);
        EXPECT_TRUE(remap_single_lens_photo_rows(source.y(), width, height, lens[0], lens[1],
                                                 lens[2], out.y(), columns, rows, orientation,
                                                 orient));
      }
    }
  }
  const ViewAngles orient{30, -12, 7};
  std::vector<FixedMapPoint> map(16, FixedMapPoint{-7, -7});
  EXPECT_FALSE(build_single_lens_photo_map(320, 240, 160, 120, 100, map.data(), 0, 4,
                                           PhotoOrientation::kDegrees0, orient));
  EXPECT_FALSE(build_single_lens_photo_map(320, 240, 160, 120, 100, nullptr, 4, 4,
                                           PhotoOrientation::kDegrees0, orient));
  EXPECT_FALSE(build_single_lens_photo_map(320, 240, 160, 120, 100, map.data(), 4, 4,
                                           static_cast<PhotoOrientation>(45), orient));
  EXPECT_EQ(map[0].x, -7);
  Yuv420Image out(8, 4);
  EXPECT_FALSE(remap_single_lens_photo_rows(source.y(), 1, 8, 4, 4, 3, out.y(), 8, 4,
                                            PhotoOrientation::kDegrees0, orient));
  EXPECT_FALSE(remap_single_lens_photo_rows(source.y(), 8, 8, 4, 4, 3, out.y(), 8, 4,
                                            static_cast<PhotoOrientation>(100), orient));
  EXPECT_FALSE(remap_single_lens_photo_rows(source.y(), 8, 8, 4, 4, 3, nullptr, 8, 4,
                                            PhotoOrientation::kDegrees0, orient));
}

}  // namespace
}  // namespace stitch
