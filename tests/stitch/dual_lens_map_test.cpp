/*
 * Checks the position maps built for a dual-lens frame from made-up calibration records. Each test
 * starts from the plain record of calibration(), changes the fields it is about, and builds into a
 * Maps pair filled beforehand with an impossible position, so that a refused build can be seen to
 * have written nothing. Geometry is checked against positions worked out here from the curve
 * samples, seam correction against a second build without it. The remaining tests feed oversized
 * or meaningless values and require each position to stay inside its own lens's half of the frame.
 */
#include "stitch/dual_lens_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "stitch/lens_curve_tables.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The longitude between neighbouring map columns, 2 degrees in radians. Column 180 is thus a full
// turn from column 0.
constexpr double kStep = 2 * kPi / 180;

// The centres and radii are in pixels of a 1920 x 960 frame, and lens 2's centre counts from the
// left edge of its own half. Their fractions matter: the builder scales a centre and then
// truncates it. A seam_count of 0 leaves the seam correction out.
DualLensCalibration calibration(float fov, int selector) {
  DualLensCalibration c{};
  c.field_of_view = fov;
  c.curve_selector = selector;
  c.lens1_centre_x = 478.7f;
  c.lens1_centre_y = 481.2f;
  c.lens1_radius = 470.0f;
  c.lens2_centre_x = 482.3f;
  c.lens2_centre_y = 477.9f;
  c.lens2_radius = 468.0f;
  c.radial_scale_base = 1.0f;
  c.seam_count = 0;
  return c;
}

// Owns one map per lens, each point preset to -7. A built position is at least 0, so a -7 that
// survives was not written.
struct Maps {
  std::unique_ptr<LensMap> a = std::make_unique<LensMap>();
  std::unique_ptr<LensMap> b = std::make_unique<LensMap>();
  Maps() {
    for (MapPoint& point : a->points) point = {-7.0f, -7.0f};
    for (MapPoint& point : b->points) point = {-7.0f, -7.0f};
  }
  // A spot check of one coordinate at either end: the first point of a and the last of b, index
  // 181 x 52 - 1 = 9411.
  bool untouched() const { return a->points[0].x == -7.0f && b->points[9411].y == -7.0f; }
};

TEST(DualLensMaps, RefuseAFrameThatIsNotTwiceAsWideAsHigh) {
  // 1921 / 2 truncates to 960, so a check that halved the width would let that frame through. 0 x
  // 0 and -8 x -4 do have the 2:1 ratio and must be refused for not being positive.
  for (const auto& [width, height] : {std::pair{3000, 1440}, std::pair{1920, 1080},
                                      std::pair{1921, 960}, std::pair{0, 0}, std::pair{-8, -4}}) {
    Maps maps;
    EXPECT_EQ(build_dual_lens_maps(calibration(200, 1), width, height, maps.a.get(), maps.b.get()),
              kErrOutputSize)
        << width << "x" << height;
    EXPECT_TRUE(maps.untouched());
  }
}

// A selector outside 0..2 names no lens curve; more than 50 seam entries
// would read past the record. Both make the lens record unusable.
TEST(DualLensMaps, RefuseAnUnusableLensRecord) {
  DualLensCalibration bad_entries = calibration(200, 1);
  // One more than the 50 entries a record can hold; the rest of this record is valid, so the count
  // alone must cause the refusal.
  bad_entries.seam_count = 51;
  for (const DualLensCalibration& c :
       {calibration(200, 3), calibration(200, -1), calibration(200, 1000), bad_entries}) {
    Maps maps;
    EXPECT_EQ(build_dual_lens_maps(c, 1920, 960, maps.a.get(), maps.b.get()), kErrLensRecord);
    EXPECT_TRUE(maps.untouched());
  }
  Maps maps;
  // Record and frame size are both valid here, which leaves the null map as the sole reason to
  // refuse.
  EXPECT_EQ(build_dual_lens_maps(calibration(200, 1), 1920, 960, nullptr, maps.b.get()),
            kErrNoMemory);
}

struct CurveCase {
  int selector;
  float fov;                  // chosen so that fov / 2 is the last sample
  const float* samples;
  // Polar angle between neighbouring samples. There are 50 steps up to the last sample, so it is
  // fov / 2 / 50: 190 gives 95 / 50 = 1.9 and 220 gives 110 / 50 = 2.2.
  double delta_degrees;
};

class DualLensGeometry : public testing::TestWithParam<CurveCase> {};

// Rows whose polar angle falls on a curve sample must lie at
// radius x sample / last sample x profile factor from the lens centre, in
// the direction of the row's longitude.
TEST_P(DualLensGeometry, PlacesSampledRowsOnTheirRadius) {
  const CurveCase c = GetParam();
  DualLensCalibration k = calibration(c.fov, c.selector);
  k.radial_scale_base = 1.004f;
  Maps maps;
  ASSERT_EQ(build_dual_lens_maps(k, 3840, 1920, maps.a.get(), maps.b.get()), kMapsBuilt);
  // Centres in the 3840 frame: trunc(value x 2); lens 2 lies in the right half.
  const double centre1_x = 957, centre1_y = 962, centre2_x = 964 + 1920, centre2_y = 955;
  const double last = double{c.samples[50]};
  struct Probe {
    int lens;  // 1 or 2
    int row;   // stored row
    double pol;
  };
  std::vector<Probe> probes;
  // Lens 1's polar angle grows by 2 degrees a row from 0, lens 2's falls from 102 to 0 at row 51.
  // Rows between two curve samples are passed over, so the test needs no interpolation of its own.
  // Adding 1e-9 before fmod keeps an angle that rounding left just below a multiple from showing a
  // remainder of almost a whole step.
  for (int row = 0; row < kDualLensMapRows; ++row) {
    const double pol1 = row * 2.0;
    const double pol2 = 180.0 - (39 + row) * 2.0;
    if (std::fmod(pol1 + 1e-9, c.delta_degrees) < 1e-6) probes.push_back({1, row, pol1});
    if (pol2 >= 0 && std::fmod(pol2 + 1e-9, c.delta_degrees) < 1e-6)
      probes.push_back({2, row, pol2});
  }
  // Guards against a loop that checks nothing. With a step of 1.9 the matching even angles are 0,
  // 38 and 76, which gives 3 rows per lens and exactly 6 probes; a step of 2.2 matches 0, 22, 44,
  // 66 and 88 and gives 10.
  ASSERT_GE(probes.size(), 6u);
  for (const Probe& probe : probes) {
    const int sample = static_cast<int>(std::lround(probe.pol / c.delta_degrees));
    // 940 and 936 are the radii 470 and 468 doubled for the 3840 frame. For polar angle 38 and
    // step 1.9 the sample index is 20.
    const double base_rho = (probe.lens == 1 ? 940.0 : 936.0) * double{c.samples[sample]} / last;
    const LensMap& map = probe.lens == 1 ? *maps.a : *maps.b;
    for (int j = 0; j < kMapColumns; ++j) {
      double factor = 0;
      // The radial factor depends on the column: the record's base value on one stretch, 1.017 on
      // the other, and ramps between them that are left out of the check.
      if (j <= 99 || j >= 175) factor = 1.004;
      else if (j >= 130 && j <= 144) factor = 1.017;
      else continue;  // on the ramps
      // The lenses run through longitude in opposite directions: lens 1 goes down from 0, lens 2
      // up from -180 degrees. Column 90 is -180 degrees for lens 1 and 0 for lens 2.
      const double lon = probe.lens == 1 ? -j * kStep : -kPi + j * kStep;
      const double rho = base_rho * factor;
      const double x = (probe.lens == 1 ? centre1_x : centre2_x) + std::cos(lon) * rho;
      const double y = (probe.lens == 1 ? centre1_y : centre2_y) + std::sin(lon) * rho;
      EXPECT_NEAR(map.at(probe.row, j).x, x, 2e-3)
          << "lens " << probe.lens << " row " << probe.row << " column " << j;
      EXPECT_NEAR(map.at(probe.row, j).y, y, 2e-3)
          << "lens " << probe.lens << " row " << probe.row << " column " << j;
    }
  }
  // The axes: lens 1's row 0 and lens 2's last row sit on the centres.
  for (int j = 0; j < kMapColumns; ++j) {
    EXPECT_NEAR(maps.a->at(0, j).x, centre1_x, 1e-9);
    EXPECT_NEAR(maps.b->at(51, j).x, centre2_x, 1e-3);
    EXPECT_NEAR(maps.b->at(51, j).y, centre2_y, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, DualLensGeometry,
                         testing::Values(CurveCase{0, 190.0f, lens_tables::kCurve0, 1.9},
                                         CurveCase{1, 220.0f, lens_tables::kCurve1, 2.2},
                                         CurveCase{2, 220.0f, lens_tables::kCurve2, 2.2}));

TEST(DualLensMaps, RowsCloseOnThemselvesAndStayInTheirHalf) {
  DualLensCalibration k = calibration(200, 2);
  k.lens1_radius = 700.0f;  // larger than the half frame: outer rows clamp
  k.lens2_radius = 700.0f;
  Maps maps;
  ASSERT_EQ(build_dual_lens_maps(k, 1920, 960, maps.a.get(), maps.b.get()), kMapsBuilt);
  // Counts lens 1 positions lying exactly on an edge of its half. Without at least one, the range
  // checks would pass without clamping ever having been tried.
  int clamped = 0;
  for (int row = 0; row < kDualLensMapRows; ++row) {
    EXPECT_NEAR(maps.a->at(row, 0).x, maps.a->at(row, 180).x, 1e-3);
    EXPECT_NEAR(maps.a->at(row, 0).y, maps.a->at(row, 180).y, 1e-3);
    EXPECT_NEAR(maps.b->at(row, 0).x, maps.b->at(row, 180).x, 1e-3);
    for (int j = 0; j < kMapColumns; ++j) {
      const MapPoint a = maps.a->at(row, j);
      const MapPoint b = maps.b->at(row, j);
      ASSERT_TRUE(a.x >= 0 && a.x <= 959 && a.y >= 0 && a.y <= 959) << row << "," << j;
      ASSERT_TRUE(b.x >= 960 && b.x <= 1919 && b.y >= 0 && b.y <= 959) << row << "," << j;
      if (a.x == 0 || a.x == 959 || a.y == 0 || a.y == 959) ++clamped;
    }
  }
  EXPECT_GT(clamped, 0);
}

// Control sets whose B lines equal A's (B's first polar angle being A's
// second) leave every direction where it is; B lines turned by an angle turn
// lens 2's map by that angle. Lens 1 never changes.
SeamControlEntry meridian(double lon, double pol0, double pol1) {
  // 960 pixels span 180 degrees. Longitude -pi maps to x = 0 and 0 to x = 960, while polar angle
  // is measured from the far end: pi gives y = 0 and 0 gives y = 960.
  const double per_pixel = static_cast<double>(static_cast<float>(kPi / 960.0));
  const auto x = static_cast<float>((lon + kPi) / per_pixel);
  return {x, static_cast<float>((kPi - pol0) / per_pixel), x,
          static_cast<float>((kPi - pol1) / per_pixel)};
}

DualLensCalibration with_seam(int count, double lon_shift) {
  DualLensCalibration k = calibration(200, 1);
  k.seam_count = count;
  for (int i = 0; i < count; ++i) {
    // Puts each line in the middle of one of count equal slices. Ten lines stand 36 degrees apart,
    // from -162 to 162, so none falls on the wrap at 180.
    const double lon = -kPi + (i + 0.5) * 2 * kPi / count;
    k.seam_a[i] = meridian(lon, 0.4, 1.5);
    k.seam_b[i] = meridian(lon + lon_shift, 1.5, 0.4);
  }
  return k;
}

TEST(DualLensMaps, SeamCorrectionMovesOnlyLensTwo) {
  Maps plain;
  ASSERT_EQ(build_dual_lens_maps(calibration(200, 1), 1920, 960, plain.a.get(), plain.b.get()),
            kMapsBuilt);
  Maps identity;
  ASSERT_EQ(build_dual_lens_maps(with_seam(10, 0.0), 1920, 960, identity.a.get(),
                                 identity.b.get()),
            kMapsBuilt);
  Maps turned;
  const double shift = 0.02;
  ASSERT_EQ(build_dual_lens_maps(with_seam(10, shift), 1920, 960, turned.a.get(),
                                 turned.b.get()),
            kMapsBuilt);
  const double centre_x = 482 + 960, centre_y = 477;
  for (int row = 0; row < kDualLensMapRows; ++row) {
    for (int j = 0; j < kMapColumns; ++j) {
      // Lens 1 is compared for exact equality, since the correction must not touch it. Lens 2
      // passes through the correction even when it changes nothing, so rounding is allowed for.
      EXPECT_EQ(identity.a->at(row, j).x, plain.a->at(row, j).x);
      EXPECT_EQ(turned.a->at(row, j).y, plain.a->at(row, j).y);
      EXPECT_NEAR(identity.b->at(row, j).x, plain.b->at(row, j).x, 1e-3) << row << "," << j;
      EXPECT_NEAR(identity.b->at(row, j).y, plain.b->at(row, j).y, 1e-3) << row << "," << j;
      if (row == 51) continue;  // the axis has no direction to turn
      // The turned map: same radius, angle larger by the shift.
      const double px = double{plain.b->at(row, j).x} - centre_x;
      const double py = double{plain.b->at(row, j).y} - centre_y;
      const double tx = double{turned.b->at(row, j).x} - centre_x;
      const double ty = double{turned.b->at(row, j).y} - centre_y;
      EXPECT_NEAR(std::hypot(tx, ty), std::hypot(px, py), 1e-3) << row << "," << j;
      // atan2 jumps from pi to -pi, so the plain difference can be off by a full turn. For 3.13
      // turned by 0.02 it is -3.1332 - 3.13 = -6.2632, which remainder folds back to 0.02.
      const double turn = std::remainder(std::atan2(ty, tx) - std::atan2(py, px), 2 * kPi);
      // A position error of 1e-3 pixel is a larger angle close to the centre, so the tolerance
      // grows as the radius shrinks: at 20 pixels it is 1e-5 + 5e-5.
      EXPECT_NEAR(turn, shift, 1e-5 + 1e-3 / std::hypot(px, py)) << row << "," << j;
    }
  }
}

TEST(DualLensMaps, AbsurdCalibrationStillGivesPositionsInTheirHalf) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<DualLensCalibration> cases;
  for (float fov : {nan, 0.0f, -90.0f, inf, 1e30f}) cases.push_back(calibration(fov, 0));
  DualLensCalibration huge = calibration(200, 1);
  huge.lens1_centre_x = 3e38f;
  huge.lens2_centre_y = -inf;
  huge.lens2_radius = nan;
  huge.radial_scale_base = inf;
  cases.push_back(huge);
  DualLensCalibration degenerate = with_seam(5, 0.0);
  // Replaces the five lines with identical ones whose first x is NaN and whose two points share
  // the height 100, so they span no range of polar angle.
  for (int i = 0; i < 5; ++i) degenerate.seam_a[i] = {nan, 100.0f, 3.0f, 100.0f};
  cases.push_back(degenerate);
  DualLensCalibration negative_count = calibration(200, 1);
  negative_count.seam_count = -4;  // no entries in use
  cases.push_back(negative_count);
  for (const DualLensCalibration& k : cases) {
    Maps maps;
    // These records must be built, not refused, unlike an unknown curve selector or too many seam
    // entries.
    ASSERT_EQ(build_dual_lens_maps(k, 1920, 960, maps.a.get(), maps.b.get()), kMapsBuilt);
    for (int i = 0; i < kMapColumns * kDualLensMapRows; ++i) {
      const MapPoint a = maps.a->points[i];
      const MapPoint b = maps.b->points[i];
      // Comparisons with NaN are false, so these range checks catch a NaN position as well as one
      // outside the half.
      ASSERT_TRUE(a.x >= 0 && a.x <= 959 && a.y >= 0 && a.y <= 959) << i;
      ASSERT_TRUE(b.x >= 960 && b.x <= 1919 && b.y >= 0 && b.y <= 959) << i;
    }
  }
}

}  // namespace
}  // namespace stitch
