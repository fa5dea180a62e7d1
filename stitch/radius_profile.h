#pragma once

// The per-column radius profile of the dual-lens cameras: a factor near the
// calibration's radial scale base that stretches the image radius a little
// over one stretch of longitudes (a bump of +0.013 with linear ramps).
namespace stitch {

inline constexpr int kRadiusProfileControls = 48;
inline constexpr int kRadiusProfilePositions = 1920;

// Fills factors[0 .. count - 1]: factor i belongs to position
// i * (1920 / count) of a 1920-position circle. Nothing for count <= 0.
void build_radius_profile(float scale_base, int count, float* factors);

}  // namespace stitch
