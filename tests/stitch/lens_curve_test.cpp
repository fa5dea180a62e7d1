#include "stitch/lens_curve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace stitch {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

struct CurveFacts {
  int selector;
  double delta_degrees;
  double last_radius;  // r at the last sample, as the lens makers give it
};

class LensCurveTable : public testing::TestWithParam<CurveFacts> {};

TEST_P(LensCurveTable, EndsAtTheGivenRadiusAndAngle) {
  const CurveFacts facts = GetParam();
  const LensCurve* curve = lens_curve(facts.selector);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->count, 51);
  EXPECT_NEAR(curve->delta, facts.delta_degrees * kDegree, 1e-12);
  const double last_theta = 50 * facts.delta_degrees * kDegree;
  EXPECT_NEAR(lens_curve_radius(*curve, last_theta, 1.0), facts.last_radius, 1e-6);
  EXPECT_NEAR(lens_curve_radius(*curve, static_cast<float>(last_theta), 1.0f),
              facts.last_radius, 2e-5);
}

// Lens curves are smooth: a mistyped digit in a sample shows as a spike in
// the fourth differences, which stay below 2e-5 for all three curves.
TEST_P(LensCurveTable, SamplesAreSmoothAndRising) {
  const LensCurve& curve = *lens_curve(GetParam().selector);
  std::vector<double> differences(curve.samples, curve.samples + curve.count);
  EXPECT_EQ(differences.front(), 0.0);
  for (int k = 1; k < curve.count; ++k) EXPECT_GT(curve.samples[k], curve.samples[k - 1]) << k;
  for (int order = 0; order < 4; ++order) {
    for (std::size_t k = 0; k + 1 < differences.size(); ++k)
      differences[k] = differences[k + 1] - differences[k];
    differences.pop_back();
  }
  for (std::size_t k = 0; k < differences.size(); ++k)
    EXPECT_LT(std::abs(differences[k]), 5e-5) << "near sample " << k + 2;
}

// The interpolation passes through every sample and scales the result.
TEST_P(LensCurveTable, PassesThroughEverySample) {
  const LensCurve& curve = *lens_curve(GetParam().selector);
  for (int k = 0; k < curve.count; ++k) {
    const double theta = k * curve.delta;
    EXPECT_NEAR(lens_curve_radius(curve, theta, 1.0), curve.samples[k], 1e-6) << k;
    EXPECT_NEAR(lens_curve_radius(curve, theta, 250.0), 250.0 * double{curve.samples[k]}, 250e-6) << k;
    EXPECT_NEAR(lens_curve_radius(curve, static_cast<float>(theta), 1.0f), curve.samples[k],
                2e-5)
        << k;
  }
}

// The window of samples is chosen exactly where the comparison k x delta
// <= theta turns, at every sample angle and one rounding step either side
// of it: a window one sample off gives a slightly different radius, and the
// photo stitchers' output bytes would change.
template <typename Real>
Real radius_by_scan(const LensCurve& curve, Real theta) {
  const Real delta = static_cast<Real>(curve.delta);
  int floor_index = 0;
  for (int k = 1; k < curve.count && static_cast<Real>(k) * delta <= theta; ++k) floor_index = k;
  const int start = floor_index <= 1                 ? 0
                    : floor_index > curve.count - 3 ? curve.count - 5
                                                    : floor_index - 2;
  Real sum = 0;
  for (int i = 0; i < 5; ++i) {
    Real term = static_cast<Real>(curve.samples[start + i]);
    for (int m = 0; m < 5; ++m)
      if (m != i)
        term *= (theta - static_cast<Real>(start + m) * delta) /
                (static_cast<Real>(start + i) * delta - static_cast<Real>(start + m) * delta);
    sum += term;
  }
  return sum;
}

template <typename Real>
void expect_windows_as_by_scan(const LensCurve& curve) {
  const Real delta = static_cast<Real>(curve.delta);
  for (int k = 0; k <= curve.count + 2; ++k) {
    const Real at = static_cast<Real>(k) * delta;
    for (const Real theta : {std::nextafter(at, Real(0)), at, std::nextafter(at, Real(10)),
                             at + delta / 3}) {
      const Real expected = radius_by_scan(curve, theta);
      EXPECT_EQ(lens_curve_radius(curve, theta, Real(1)), expected) << "theta " << theta;
    }
  }
  EXPECT_EQ(lens_curve_radius(curve, Real(4), Real(1)), radius_by_scan(curve, Real(4)));
}

TEST_P(LensCurveTable, ChoosesTheSampleWindowExactly) {
  const LensCurve& curve = *lens_curve(GetParam().selector);
  expect_windows_as_by_scan<double>(curve);
  expect_windows_as_by_scan<float>(curve);
}

INSTANTIATE_TEST_SUITE_P(Curves, LensCurveTable,
                         testing::Values(CurveFacts{0, 1.9, 1.457619},
                                         CurveFacts{1, 2.2, 1.538193},
                                         CurveFacts{2, 2.2, 1.438461}));

TEST(LensCurve, OnlySelectorsZeroToTwoExist) {
  EXPECT_EQ(lens_curve(-1), nullptr);
  EXPECT_EQ(lens_curve(3), nullptr);
  EXPECT_NE(lens_curve(2), nullptr);
}

TEST(LensCurve, NegativeAnglesGiveZero) {
  const LensCurve& curve = *lens_curve(1);
  EXPECT_EQ(lens_curve_radius(curve, -1e-9, 500.0), 0.0);
  EXPECT_EQ(lens_curve_radius(curve, -2.0f, 500.0f), 0.0f);
}

// A 5-point Lagrange polynomial reproduces any polynomial of degree 4
// exactly, whichever window it picks, inside the table and beyond its end.
TEST(LensCurve, ReproducesAQuarticEverywhere) {
  // Samples 1/16 apart of a quartic with small integer coefficients are
  // exact in single precision, so the only error is the arithmetic's.
  const auto quartic = [](double t) { return t * t * t * t - 3 * t * t * t + 2 * t + 1; };
  const double delta = 1.0 / 16;
  std::array<float, 51> samples{};
  for (int k = 0; k < 51; ++k) {
    samples[k] = static_cast<float>(quartic(k * delta));
    ASSERT_EQ(static_cast<double>(samples[k]), quartic(k * delta));
  }
  const LensCurve curve{samples.data(), 51, delta};
  for (double theta : {0.0, 0.01, 0.0625, 0.07, 0.15, 0.5, 1.0013, 2.9, 3.0, 3.1, 3.125, 3.3}) {
    EXPECT_NEAR(lens_curve_radius(curve, theta, 1.0), quartic(theta), 1e-9) << theta;
    EXPECT_NEAR(lens_curve_radius(curve, theta, 3.0), 3.0 * quartic(theta), 3e-9) << theta;
    EXPECT_NEAR(lens_curve_radius(curve, static_cast<float>(theta), 1.0f), quartic(theta), 2e-4)
        << theta;
  }
}

// With a single non-zero sample the result shows which five samples the
// window holds: the window starts two below the last sample at or below
// theta, at 0 near the start and at count - 5 near the end.
struct WindowCase {
  int spike;         // index of the only non-zero sample
  double position;   // theta in sample spacings
  bool sees_spike;
};

class LensCurveWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(LensCurveWindow, HoldsTheFiveSamplesAroundTheAngle) {
  const WindowCase c = GetParam();
  std::array<float, 51> samples{};
  samples[c.spike] = 1.0f;
  const double delta = 0.03;
  const LensCurve curve{samples.data(), 51, delta};
  const double value = lens_curve_radius(curve, c.position * delta, 1.0);
  if (c.sees_spike)
    EXPECT_NE(value, 0.0);
  else
    EXPECT_EQ(value, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LensCurveWindow,
    testing::Values(WindowCase{4, 0.5, true},     // f = 0: window 0..4
                    WindowCase{4, 1.5, true},     // f = 1: window 0..4
                    WindowCase{5, 1.5, false},
                    WindowCase{4, 2.5, true},     // f = 2: window 0..4
                    WindowCase{5, 3.5, true},     // f = 3: window 1..5
                    WindowCase{0, 3.5, false},
                    WindowCase{10, 7.5, false},   // f = 7: window 5..9
                    WindowCase{10, 8.5, true},    // f = 8: window 6..10
                    WindowCase{10, 12.5, true},   // f = 12: window 10..14
                    WindowCase{10, 13.5, false},  // f = 13: window 11..15
                    WindowCase{45, 47.5, true},   // f = 47: window 45..49
                    WindowCase{45, 48.5, false},  // f = 48: window 46..50
                    WindowCase{46, 49.5, true},   // f = 49: window 46..50
                    WindowCase{45, 60.0, false},  // beyond the end: window 46..50
                    WindowCase{46, 60.0, true}));

}  // namespace
}  // namespace stitch
