#include "stitch/single_lens_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "stitch/lens_curve_tables.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<LensMap> new_map() {
  auto map = std::make_unique<LensMap>();
  for (MapPoint& point : map->points) point = {-7.0f, -7.0f};
  return map;
}

struct CentreCase {
  int width;
  int height;
  float centre_x;
  float centre_y;
  int expected_x;  // lens centre in frame pixels
  int expected_y;
};

class SingleLensCentre : public testing::TestWithParam<CentreCase> {};

// Row 0 looks along the lens axis: every entry is the lens centre.
TEST_P(SingleLensCentre, DependsOnTheFrameShape) {
  const CentreCase c = GetParam();
  auto map = new_map();
  const int result = build_single_lens_map({c.centre_x, c.centre_y, 540.0f}, c.width, c.height,
                                           map.get());
  EXPECT_TRUE(result == kMapsBuilt || result == kMapsBuiltChanged) << result;
  for (int j = 0; j < kMapColumns; ++j) {
    EXPECT_EQ(map->at(0, j).x, static_cast<float>(c.expected_x)) << j;
    EXPECT_EQ(map->at(0, j).y, static_cast<float>(c.expected_y)) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SingleLensCentre,
    testing::Values(CentreCase{1440, 1080, 960.0f, 540.0f, 720, 540},   // 4:3 crops 240
                    CentreCase{1080, 1080, 960.0f, 540.0f, 540, 540},   // square crops 420
                    CentreCase{1920, 1080, 960.0f, 540.0f, 960, 540},   // 16:9 as recorded
                    CentreCase{1944, 1080, 960.0f, 540.0f, 972, 540},   // 1.8:1 pads 12
                    CentreCase{3456, 1920, 960.0f, 540.0f, 1727, 960},  // 21 + 1706.7
                    CentreCase{960, 720, 960.9f, 541.9f, 480, 360},     // centre truncated first
                    CentreCase{1280, 720, 963.0f, 545.0f, 642, 363},
                    CentreCase{2000, 1000, 960.0f, 540.0f, 888, 500}));

TEST(SingleLensMap, RowsFollowCurveZeroAndTurnFrom270Degrees) {
  auto map = new_map();
  const float radius = 500.0f;  // in a 2160-high frame: (500 - 10) x 2 = 980
  build_single_lens_map({960.0f, 540.0f, radius}, 3840, 2160, map.get());
  const double focal = (double{radius} - 10.0) * 2.0 / 1.4576191;
  // 38 and 76 degrees fall on samples 20 and 40 of the 1.9-degree table.
  for (const auto& [row, sample] : {std::pair{19, 20}, std::pair{38, 40}}) {
    const double rho = focal * double{lens_tables::kCurve0[sample]};
    for (int j = 0; j < kMapColumns; ++j) {
      const double azimuth = 4.712389 - j * 2 * kPi / 180;
      EXPECT_NEAR(map->at(row, j).x, 1920 + std::cos(azimuth) * rho, 2e-3) << row << "," << j;
      EXPECT_NEAR(map->at(row, j).y, 1080 + std::sin(azimuth) * rho, 2e-3) << row << "," << j;
    }
  }
  // Column 0 looks straight up the frame, column 45 to the left.
  EXPECT_NEAR(map->at(38, 0).x, 1920.0, 1e-3);
  EXPECT_LT(map->at(38, 0).y, 1080.0f);
  EXPECT_LT(map->at(38, 45).x, 1920.0f);
  EXPECT_NEAR(map->at(38, 45).y, 1080.0, 1e-3);
  // Radii grow row by row (measured to the left, where nothing is clamped).
  for (int k = 1; k < kSingleLensMapRows; ++k)
    EXPECT_GT(map->at(k - 1, 45).x, map->at(k, 45).x) << k;
}

TEST(SingleLensMap, RowsCloseOnThemselvesAndStayInTheFrame) {
  auto map = new_map();
  // A lens circle larger than the frame: outer rows are clamped.
  build_single_lens_map({700.0f, 500.0f, 900.0f}, 1440, 1080, map.get());
  for (int k = 0; k < kSingleLensMapRows; ++k) {
    EXPECT_EQ(map->at(k, 0).x, map->at(k, 180).x) << k;
    EXPECT_EQ(map->at(k, 0).y, map->at(k, 180).y) << k;
    for (int j = 0; j < kMapColumns; ++j) {
      EXPECT_GE(map->at(k, j).x, 0.0f);
      EXPECT_LE(map->at(k, j).x, 1439.0f);
      EXPECT_GE(map->at(k, j).y, 0.0f);
      EXPECT_LE(map->at(k, j).y, 1079.0f);
    }
  }
  EXPECT_EQ(map->at(48, 90).y, 1079.0f);  // straight down, past the bottom
  // Rows 49 .. 51 of the buffer belong to the dual-lens kind: untouched.
  EXPECT_EQ(map->at(49, 0).x, -7.0f);
  EXPECT_EQ(map->at(51, 180).y, -7.0f);
}

// The builders remember (x0, y0, trunc(radius)) of the previous call and
// report whether the new lens differs.
TEST(SingleLensMap, ReportsWhetherTheLensChangedSinceTheLastCall) {
  auto map = new_map();
  const SingleLensCalibration first{960.0f, 540.0f, 540.0f};
  const SingleLensCalibration second{964.0f, 540.0f, 540.0f};
  build_single_lens_map(first, 1920, 1080, map.get());
  EXPECT_EQ(build_single_lens_map(second, 1920, 1080, map.get()), kMapsBuiltChanged);
  EXPECT_EQ(build_single_lens_map(second, 1920, 1080, map.get()), kMapsBuilt);
  // Differences that vanish in frame pixels do not count.
  EXPECT_EQ(build_single_lens_map({964.8f, 540.3f, 540.4f}, 1920, 1080, map.get()), kMapsBuilt);
  // The same calibration in another frame is another lens.
  EXPECT_EQ(build_single_lens_map(second, 1440, 1080, map.get()), kMapsBuiltChanged);
  EXPECT_EQ(build_single_lens_map(second, 1440, 1080, map.get()), kMapsBuilt);
  EXPECT_EQ(build_single_lens_map({964.0f, 540.0f, 542.0f}, 1440, 1080, map.get()),
            kMapsBuiltChanged);
}

TEST(SingleLensMap, AbsurdCalibrationStillGivesPositionsInTheFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const SingleLensCalibration cases[] = {
      {nan, nan, nan}, {inf, -inf, inf}, {3e38f, -3e38f, 3e38f}, {960.0f, 540.0f, -1e9f},
      {-2147483648.0f, 2147483648.0f, 10.0f}};
  for (const SingleLensCalibration& calibration : cases) {
    auto map = new_map();
    build_single_lens_map(calibration, 1440, 1080, map.get());
    for (int i = 0; i < kMapColumns * kSingleLensMapRows; ++i) {
      ASSERT_TRUE(map->points[i].x >= 0.0f && map->points[i].x <= 1439.0f) << i;
      ASSERT_TRUE(map->points[i].y >= 0.0f && map->points[i].y <= 1079.0f) << i;
    }
  }
}

TEST(SingleLensMap, NullMapIsRefused) {
  EXPECT_EQ(build_single_lens_map({960.0f, 540.0f, 540.0f}, 1920, 1080, nullptr), kErrNoMemory);
}

}  // namespace
}  // namespace stitch
