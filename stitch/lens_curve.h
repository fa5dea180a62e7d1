#pragma once

// The lens curves of the qualified cameras: the normalised image radius r of
// a ray at angle theta from the lens axis, sampled every delta radians, and
// its 5-point Lagrange interpolation.
namespace stitch {

inline constexpr int kLensCurveSamples = 51;
inline constexpr int kLensCurveCount = 3;
// Radius of curve 0 at its last sample (95 degrees): the single-lens image
// circle.
inline constexpr float kSingleLensEdgeRadius = 1.4576191f;

struct LensCurve {
  const float* samples;  // r at theta_k = k * delta, k = 0 .. count - 1
  int count;             // at least 5
  double delta;          // sample spacing, radians
};

// Curve 0, 1 or 2 with all 51 samples; null for any other selector.
const LensCurve* lens_curve(int selector);

// r(theta) * scale by the Lagrange polynomial through the five samples
// around theta (the first or last five near the ends); 0 for theta < 0.
// The dual-lens maps work in double, the single-lens maps in single
// precision.
double lens_curve_radius(const LensCurve& curve, double theta, double scale);
float lens_curve_radius(const LensCurve& curve, float theta, float scale);

}  // namespace stitch
