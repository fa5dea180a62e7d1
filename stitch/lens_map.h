#pragma once
#include <cstdint>

// The lens maps: for every vertex of the player's 2-degree sphere (or dome)
// grid, the source pixel of the fisheye frame that looks in that direction.
namespace stitch {

// A source pixel position in the decoded frame: x to the right, y downward,
// origin at the top-left pixel (pixel i sits at position i).
struct MapPoint {
  float x;
  float y;
};

// Column j (0..180) and row k of every map are 2 degrees apart; column 180
// is the direction of column 0 again, so each row closes on itself.
inline constexpr int kMapColumns = 181;
inline constexpr int kSingleLensMapRows = 49;  // 0 to 96 degrees from the axis
inline constexpr int kDualLensMapRows = 52;    // 0 to 102 degrees from each axis
// Floats of one map buffer as the meshes take it: (x, y) for every point.
inline constexpr int kLensMapFloats = kMapColumns * kDualLensMapRows * 2;  // 18824
// Output rows 39..90 of the pole-to-pole dual-lens grid are lens 2's rows.
inline constexpr int kDualLensSecondLensFirstRow = 39;

// One caller-owned map buffer. It is sized for the larger (dual-lens) kind,
// so one buffer serves either camera; a single-lens map fills 49 rows.
struct LensMap {
  MapPoint points[kMapColumns * kDualLensMapRows];

  MapPoint& at(int row, int column) { return points[row * kMapColumns + column]; }
  const MapPoint& at(int row, int column) const { return points[row * kMapColumns + column]; }
};
static_assert(sizeof(LensMap) == 75296, "callers allocate 75296 bytes per map");

}  // namespace stitch
