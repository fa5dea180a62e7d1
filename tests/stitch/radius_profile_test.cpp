#include "stitch/radius_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stitch {
namespace {

// The profile as a function of the position p on the 1920-position circle,
// written from its description: base everywhere except a bump that rises by
// 0.0018 per 40 positions from position 1060, is 0.013 high from 1380 to
// 1540 and falls symmetrically back to base at 1860.
double expected_factor(double base, double p) {
  const double high = base + 0.013;
  const auto ramp = [&](int steps) { return base + 0.0018 * steps; };
  std::vector<double> controls(48, base);
  for (int m = 1; m <= 7; ++m) controls[26 + m] = ramp(m);      // v27..v33
  for (int m = 34; m <= 38; ++m) controls[m] = high;            // v34..v38
  for (int m = 1; m <= 7; ++m) controls[46 - m] = ramp(m);      // v45..v39
  // Control j sits at 20 + 40 j; positions wrap around.
  const double shifted = std::fmod(p - 20.0 + 1920.0, 1920.0);
  const int j = static_cast<int>(shifted / 40.0);
  const double t = shifted - 40.0 * j;
  return controls[j] + t * (controls[(j + 1) % 48] - controls[j]) / 40.0;
}

struct ProfileCase {
  float base;
  int count;
};

class RadiusProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(RadiusProfile, FollowsTheBumpAroundTheCircle) {
  const ProfileCase c = GetParam();
  std::vector<float> factors(c.count + 1, -1.0f);
  build_radius_profile(c.base, c.count, factors.data());
  EXPECT_EQ(factors[c.count], -1.0f) << "wrote past count";
  for (int i = 0; i < c.count; ++i) {
    const double position = i * 1920.0 / c.count;
    if (position > 1919.0) continue;  // between the last position and its repeat
    // Positions are accumulated in single precision: over 10000 steps they
    // drift by a few hundredths, which moves a factor on a ramp by 2e-6.
    EXPECT_NEAR(factors[i], expected_factor(c.base, position), 5e-6) << "factor " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RadiusProfile,
                         testing::Values(ProfileCase{1.0f, 180}, ProfileCase{0.995f, 1920},
                                         ProfileCase{1.012f, 3840}, ProfileCase{1.0f, 7},
                                         ProfileCase{0.98f, 10000}));

TEST(RadiusProfile, VideoColumnsHoldBaseThenBump) {
  std::vector<float> factors(180);
  build_radius_profile(1.004f, 180, factors.data());
  // Positions 1860 .. 1919 and 0 .. 1060 lie on the flat base part.
  for (int j = 0; j <= 99; ++j) EXPECT_FLOAT_EQ(factors[j], 1.004f) << j;
  for (int j = 175; j < 180; ++j) EXPECT_FLOAT_EQ(factors[j], 1.004f) << j;
  // Positions 1380 .. 1540: the plateau.
  for (int j = 130; j <= 144; ++j) EXPECT_NEAR(factors[j], 1.017f, 1e-6) << j;
}

TEST(RadiusProfile, NothingForAnEmptyProfile) {
  float untouched = 7.0f;
  build_radius_profile(1.0f, 0, &untouched);
  build_radius_profile(1.0f, -5, &untouched);
  build_radius_profile(1.0f, 10, nullptr);
  EXPECT_EQ(untouched, 7.0f);
}

}  // namespace
}  // namespace stitch
