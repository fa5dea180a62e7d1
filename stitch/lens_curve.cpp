#include "stitch/lens_curve.h"

#include "stitch/lens_curve_tables.h"
#include "stitch/map_math.h"

namespace stitch {
namespace {

constexpr double kDegree = kPi / 180.0;

const LensCurve kCurves[kLensCurveCount] = {
    {lens_tables::kCurve0, kLensCurveSamples, lens_tables::kCurve0DeltaDegrees * kDegree},
    {lens_tables::kCurve1, kLensCurveSamples, lens_tables::kCurve1DeltaDegrees * kDegree},
    {lens_tables::kCurve2, kLensCurveSamples, lens_tables::kCurve2DeltaDegrees * kDegree},
};

// The last sample k (0 .. count - 1) with k x delta <= theta, compared
// exactly that way: found from theta / delta, then moved to where the
// comparison turns (k x delta only grows with k).
template <typename Real>
int floor_sample(const LensCurve& curve, Real theta, Real delta) {
  if (!(theta >= delta)) return 0;  // NaN too
  const Real estimate = theta / delta;
  int k = estimate >= static_cast<Real>(curve.count - 1) ? curve.count - 1
                                                          : static_cast<int>(estimate);
  while (k > 0 && static_cast<Real>(k) * delta > theta) --k;
  while (k + 1 < curve.count && static_cast<Real>(k + 1) * delta <= theta) ++k;
  return k;
}

// The window of five samples: centred on the last sample at or below theta,
// shifted inward at both ends of the table.
template <typename Real>
int window_start(const LensCurve& curve, Real theta, Real delta) {
  const int floor_index = floor_sample(curve, theta, delta);
  if (floor_index <= 1) return 0;
  if (floor_index > curve.count - 3) return curve.count - 5;
  return floor_index - 2;
}

template <typename Real>
Real interpolate(const LensCurve& curve, Real theta, Real scale) {
  if (theta < Real(0) || curve.count < 5) return Real(0);
  const Real delta = static_cast<Real>(curve.delta);
  const int start = window_start(curve, theta, delta);
  Real sum = 0;
  for (int i = 0; i < 5; ++i) {
    const Real theta_i = static_cast<Real>(start + i) * delta;
    Real term = static_cast<Real>(curve.samples[start + i]);
    for (int m = 0; m < 5; ++m) {
      if (m == i) continue;
      const Real theta_m = static_cast<Real>(start + m) * delta;
      term *= (theta - theta_m) / (theta_i - theta_m);
    }
    sum += term;
  }
  return sum * scale;
}

}  // namespace

const LensCurve* lens_curve(int selector) {
  if (selector < 0 || selector >= kLensCurveCount) return nullptr;
  return &kCurves[selector];
}

double lens_curve_radius(const LensCurve& curve, double theta, double scale) {
  return interpolate<double>(curve, theta, scale);
}

float lens_curve_radius(const LensCurve& curve, float theta, float scale) {
  return interpolate<float>(curve, theta, scale);
}

}  // namespace stitch
