/*
 * Computes radius factors in three stages: 48 control values describe the bump, linear
 * interpolation spreads them over a 1920-position circle, and that table is sampled at count
 * evenly spaced positions. The tables are local and rebuilt on each call, so no state is kept
 * between calls.
 */
#include "stitch/radius_profile.h"

#include <algorithm>
#include <array>

namespace stitch {
namespace {

constexpr float kRampStep = 0.0018f;
constexpr float kBumpHeight = 0.013f;
constexpr int kRampLength = 7;
constexpr int kFirstRampControl = 27;
constexpr int kPlateauLength = 5;
constexpr int kControlSpacing = kRadiusProfilePositions / kRadiusProfileControls;  // 40
constexpr int kFirstControlPosition = 20;

using Controls = std::array<float, kRadiusProfileControls>;
// One extra position repeats the last, so interpolation may read k + 1.
using FineTable = std::array<float, kRadiusProfilePositions + 1>;

// Base value, a rising ramp, a plateau at base + 0.013, the same ramp
// falling, base again. The ramp is accumulated in single precision.
Controls profile_controls(float base) {
  // With base 1.0 the ramp climbs from 1.0018 to about 1.0126 in controls 27 to 33, controls 34 to
  // 38 hold 1.013, and 39 to 45 descend again.
  Controls controls;
  controls.fill(base);
  const float high = base + kBumpHeight;
  std::array<float, kRampLength> ramp{};
  float previous = base;
  for (float& value : ramp) {
    value = std::min(previous + kRampStep, high);
    previous = value;
  }
  const int plateau_start = kFirstRampControl + kRampLength;
  const int falling_start = plateau_start + kPlateauLength;
  for (int i = 0; i < kRampLength; ++i) {
    controls[kFirstRampControl + i] = ramp[i];
    controls[falling_start + i] = ramp[kRampLength - 1 - i];
  }
  for (int i = 0; i < kPlateauLength; ++i) controls[plateau_start + i] = high;
  return controls;
}

// Linear interpolation between neighbouring controls around the circle.
FineTable fine_table(const Controls& controls) {
  FineTable fine{};
  for (int j = 0; j < kRadiusProfileControls; ++j) {
    const float from = controls[j];
    const float to = controls[(j + 1) % kRadiusProfileControls];
    for (int t = 0; t < kControlSpacing; ++t) {
      // Control j sits at position 20 + 40 * j. The last, 47, starts at 1900 and wraps after 1919,
      // filling 0 to 19 on the way to control 0 at 20.
      const int position =
          (kFirstControlPosition + kControlSpacing * j + t) % kRadiusProfilePositions;
      fine[position] = from + static_cast<float>(t) * (to - from) / static_cast<float>(kControlSpacing);
    }
  }
  fine[kRadiusProfilePositions] = fine[kRadiusProfilePositions - 1];
  return fine;
}

}  // namespace

void build_radius_profile(float scale_base, int count, float* factors) {
  if (count <= 0 || factors == nullptr) return;
  const FineTable fine = fine_table(profile_controls(scale_base));
  // A count of 3840 gives a spacing of 0.5, so factor 1 lies halfway between fine[0] and fine[1].
  const float spacing = static_cast<float>(kRadiusProfilePositions) / static_cast<float>(count);
  float position = 0.0f;
  for (int i = 0; i < count; ++i) {
    // The position is a running float sum, so rounding may carry it past its exact value; the
    // clamp keeps k + 1 within the table.
    const int k = std::clamp(static_cast<int>(position), 0, kRadiusProfilePositions - 1);
    factors[i] = fine[k] + (position - static_cast<float>(k)) * (fine[k + 1] - fine[k]);
    position += spacing;
  }
}

}  // namespace stitch
