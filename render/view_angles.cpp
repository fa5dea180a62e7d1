#include "render/view_angles.h"

#include <cmath>
#include <limits>

namespace render {

float WholeDegreeRemainder(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  // fmod is exact, so this equals the integer remainder for every angle an
  // int can hold, and stays defined beyond.
  return std::fmod(std::trunc(degrees), 360.0f);
}

int TruncateToInt(float degrees) {
  if (std::isnan(degrees)) return 0;
  constexpr float kLimit = 2147483648.0f;  // 2^31, exact in float
  if (degrees >= kLimit) return std::numeric_limits<int>::max();
  if (degrees <= -kLimit) return std::numeric_limits<int>::min();
  return static_cast<int>(degrees);
}

}  // namespace render
