#include "stitch/seam_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stitch {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The reference image's angle per pixel as the cameras store it.
const double kPerPixel = static_cast<double>(static_cast<float>(kPi / 960.0));

double reference_x(double lon) { return (lon + kPi) / kPerPixel; }
double reference_y(double pol) { return (kPi - pol) / kPerPixel; }

// A line of constant longitude through two polar angles, in reference pixels.
SeamControlEntry meridian(double lon, double pol0, double pol1) {
  return {static_cast<float>(reference_x(lon)), static_cast<float>(reference_y(pol0)),
          static_cast<float>(reference_x(lon)), static_cast<float>(reference_y(pol1))};
}

// Control sets whose B lines are A's meridians turned by lon_shift, with B's
// first polar angle = polar_scale x A's second one. The correction then
// turns every direction by lon_shift and scales its polar angle.
struct ControlSets {
  std::vector<SeamControlEntry> a;
  std::vector<SeamControlEntry> b;
};

ControlSets regular_sets(int count, double lon_shift, double polar_scale) {
  ControlSets sets;
  const double pol0 = 30.0 * kPi / 180;
  const double pol1 = 90.0 * kPi / 180;
  for (int i = 0; i < count; ++i) {
    const double lon = -kPi + (i + 0.5) * 2 * kPi / count;
    sets.a.push_back(meridian(lon, pol0, pol1));
    sets.b.push_back(meridian(lon + lon_shift, pol1 * polar_scale, pol0));
  }
  return sets;
}

double wrapped(double lon) {
  while (lon >= kPi) lon -= 2 * kPi;
  while (lon < -kPi) lon += 2 * kPi;
  return lon;
}

struct RegularCase {
  int count;
  double lon_shift;
  double polar_scale;
};

class SeamCorrectionRegular : public testing::TestWithParam<RegularCase> {};

TEST_P(SeamCorrectionRegular, TurnsAndScalesEveryDirection) {
  const RegularCase c = GetParam();
  const ControlSets sets = regular_sets(c.count, c.lon_shift, c.polar_scale);
  SeamCorrection correction;
  ASSERT_TRUE(prepare_seam_correction(sets.a.data(), sets.b.data(), c.count, correction));
  // The lens 2 grid: longitudes -pi .. pi, polar angles 0 .. 102 degrees,
  // including the last sector that runs across the +-pi cut.
  for (int row = 0; row <= 51; ++row) {
    for (int column = 0; column <= 180; ++column) {
      const LensDirection in{row * kPi / 90, -kPi + column * kPi / 90};
      const LensDirection out = apply_seam_correction(correction, in);
      // Single-precision control points limit the agreement.
      EXPECT_NEAR(out.pol, in.pol * c.polar_scale, 2e-6) << row << "," << column;
      EXPECT_NEAR(wrapped(out.lon - in.lon - c.lon_shift), 0.0, 2e-6) << row << "," << column;
      EXPECT_LT(out.lon, kPi);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, SeamCorrectionRegular,
                         testing::Values(RegularCase{2, 0.0, 1.0}, RegularCase{3, 0.0, 1.0},
                                         RegularCase{8, 0.0, 1.0}, RegularCase{50, 0.0, 1.0},
                                         RegularCase{8, 0.01, 1.0}, RegularCase{8, -0.02, 1.0},
                                         RegularCase{8, 0.0, 1.01}, RegularCase{12, 0.015, 0.99},
                                         RegularCase{50, -0.004, 1.003}));

// Unequal sectors: a direction on line A_i goes onto line B_i, one halfway
// between two A lines goes halfway between the B lines.
TEST(SeamCorrection, MovesSectorsOntoTheirBSectors) {
  ControlSets sets;
  const double pol0 = 0.5;
  const double pol1 = 1.6;
  const std::vector<double> a_lons = {-2.5, -1.0, 0.3, 2.0};
  const std::vector<double> b_lons = {-2.45, -1.1, 0.35, 2.02};
  for (std::size_t i = 0; i < a_lons.size(); ++i) {
    sets.a.push_back(meridian(a_lons[i], pol0, pol1));
    sets.b.push_back(meridian(b_lons[i], pol1, pol0));
  }
  SeamCorrection correction;
  ASSERT_TRUE(prepare_seam_correction(sets.a.data(), sets.b.data(), 4, correction));
  for (std::size_t i = 0; i < a_lons.size(); ++i) {
    const LensDirection on_line = apply_seam_correction(correction, {1.2, a_lons[i]});
    EXPECT_NEAR(on_line.lon, b_lons[i], 2e-6);
    EXPECT_NEAR(on_line.pol, 1.2, 2e-6);
  }
  const LensDirection middle = apply_seam_correction(correction, {0.7, (-1.0 + 0.3) / 2});
  EXPECT_NEAR(middle.lon, (-1.1 + 0.35) / 2, 2e-6);
  // The last sector wraps: from 2.0 across pi to -2.5 + 2 pi (3.783 wide),
  // onto 2.02 .. -2.45 + 2 pi (3.813 wide).
  const LensDirection past_cut = apply_seam_correction(correction, {0.9, -3.0});
  const double fraction = (-3.0 + 2 * kPi - 2.0) / (-2.5 + 2 * kPi - 2.0);
  EXPECT_NEAR(past_cut.lon, wrapped(2.02 + fraction * (-2.45 + 2 * kPi - 2.02)), 2e-6);
}

// Entry 0 belongs just after -pi and entry n - 1 just before +pi; points
// measured on the wrong side of the cut are moved across it, except the
// second point of set A.
TEST(SeamCorrection, WrapsTheEndEntriesAcrossTheCut) {
  const int count = 4;  // sector width 480 reference pixels
  std::vector<SeamControlEntry> a(count, meridian(0.0, 0.5, 1.5));
  std::vector<SeamControlEntry> b(count, meridian(0.0, 1.5, 0.5));
  // Entry 0: pi - w lies at x = 1440; 1441 and 1900 are wrapped, 1439 kept.
  a[0] = {1441.0f, 800.0f, 1441.0f, 400.0f};
  b[0] = {1439.0f, 400.0f, 1900.0f, 800.0f};
  // Entry 3: -w lies at x = 480; 479 and 100 are wrapped, 481 kept.
  a[3] = {479.0f, 800.0f, 10.0f, 400.0f};
  b[3] = {481.0f, 400.0f, 100.0f, 800.0f};
  SeamCorrection correction;
  ASSERT_TRUE(prepare_seam_correction(a.data(), b.data(), count, correction));
  const auto lon = [](double x) { return x * kPerPixel - kPi; };
  EXPECT_NEAR(correction.set_a[0].lon0, lon(1441) - 2 * kPi, 1e-12);
  EXPECT_NEAR(correction.set_a[0].lon1, lon(1441), 1e-12);  // never wrapped
  EXPECT_NEAR(correction.set_b[0].lon0, lon(1439), 1e-12);
  EXPECT_NEAR(correction.set_b[0].lon1, lon(1900) - 2 * kPi, 1e-12);
  EXPECT_NEAR(correction.set_a[3].lon0, lon(479) + 2 * kPi, 1e-12);
  EXPECT_NEAR(correction.set_a[3].lon1, lon(10), 1e-12);  // never wrapped
  EXPECT_NEAR(correction.set_b[3].lon0, lon(481), 1e-12);
  EXPECT_NEAR(correction.set_b[3].lon1, lon(100) + 2 * kPi, 1e-12);
  // Middle entries stay as given.
  EXPECT_NEAR(correction.set_a[1].lon0, 0.0, 1e-5);
  EXPECT_NEAR(correction.set_b[2].lon1, 0.0, 1e-5);
}

// With one entry the sector is the whole circle (w = 2 pi): its points all
// count as past the cut, and the rule for the last entry does not apply.
TEST(SeamCorrection, ASingleEntryIsOnlyWrappedAsTheFirst) {
  SeamControlEntry a = {0.0f, 800.0f, 0.0f, 400.0f};
  SeamControlEntry b = {960.0f, 400.0f, 960.0f, 800.0f};
  SeamCorrection correction;
  ASSERT_TRUE(prepare_seam_correction(&a, &b, 1, correction));
  EXPECT_NEAR(correction.set_a[0].lon0, -3 * kPi, 1e-12);
  EXPECT_NEAR(correction.set_a[0].lon1, -kPi, 1e-12);
  EXPECT_NEAR(correction.set_b[0].lon0, -2 * kPi, 1e-5);
}

TEST(SeamCorrection, RefusesCountsOutsideOneToFifty) {
  const ControlSets sets = regular_sets(51, 0.0, 1.0);
  SeamCorrection correction;
  EXPECT_FALSE(prepare_seam_correction(sets.a.data(), sets.b.data(), 0, correction));
  EXPECT_FALSE(prepare_seam_correction(sets.a.data(), sets.b.data(), -3, correction));
  EXPECT_FALSE(prepare_seam_correction(sets.a.data(), sets.b.data(), 51, correction));
  EXPECT_FALSE(prepare_seam_correction(nullptr, sets.b.data(), 4, correction));
  EXPECT_TRUE(prepare_seam_correction(sets.a.data(), sets.b.data(), 50, correction));
}

}  // namespace
}  // namespace stitch
