#pragma once
#include <cmath>
#include <limits>

// Arithmetic shared by the map builders. Calibration values come from files,
// so every conversion to an integer and every stored position must stay
// defined whatever the numbers are (NaN, infinities, huge values).
namespace stitch {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kMapStep = 2.0 * kPi / 180.0;
inline constexpr float kMapStepFloat = static_cast<float>(kMapStep);

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
inline int truncate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Clamps a position to [0, last]; NaN lands on 0, so a stored position is
// always a real pixel of the lens image. A negative last (empty image) gives 0.
template <typename Real>
Real clamp_position(Real value, int last) {
  const Real upper = static_cast<Real>(last > 0 ? last : 0);
  if (!(value > Real(0))) return Real(0);
  return value > upper ? upper : value;
}

// The photo maps keep sines and cosines this far from zero, so that their
// direction formulas never divide by zero.
inline constexpr double kSmallestAxisComponent = 0.0001;

// A non-zero value nearer to zero than the floor becomes the floor, sign
// kept; zero stays zero.
inline double keep_nonzero_away_from_zero(double value) {
  if (value != 0.0 && std::fabs(value) < kSmallestAxisComponent)
    return std::copysign(kSmallestAxisComponent, value);
  return value;
}

// The same, but zero itself counts as positive and becomes the floor.
inline double keep_away_from_zero(double value) {
  if (std::fabs(value) < kSmallestAxisComponent)
    return value < 0.0 ? -kSmallestAxisComponent : kSmallestAxisComponent;
  return value;
}

}  // namespace stitch
