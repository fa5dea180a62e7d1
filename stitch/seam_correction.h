#pragma once

// The seam correction of dual-lens cameras: lens 2's directions are moved,
// sector by sector, from the sectors bounded by the lines of control set A
// to the sectors bounded by the matching lines of control set B, so that the
// two lenses meet without a visible step.
namespace stitch {

inline constexpr int kMaxSeamEntries = 50;

// Two points (x0, y0) and (x1, y1) in pixels of a 1920 x 960 equirectangular
// reference image; together they define one line.
struct SeamControlEntry {
  float x0;
  float y0;
  float x1;
  float y1;
};

// A direction in a lens's own frame: polar angle from the axis and longitude
// around it, radians.
struct LensDirection {
  double pol;
  double lon;
};

// The control points as angles; lon = x * pi / 960 - pi, pol = pi - y * pi / 960.
struct SeamEntryAngles {
  double lon0;
  double pol0;
  double lon1;
  double pol1;
};

// lon = slope * pol + intercept.
struct SeamLine {
  double slope;
  double intercept;
  double at(double pol) const { return slope * pol + intercept; }
};

struct SeamCorrection {
  int count = 0;
  SeamEntryAngles set_a[kMaxSeamEntries];
  SeamEntryAngles set_b[kMaxSeamEntries];
  SeamLine lines_a[kMaxSeamEntries];
  SeamLine lines_b[kMaxSeamEntries];
};

// Converts and wraps the first count entries of both sets and builds their
// lines. false (and nothing prepared) when count is not 1 .. 50.
bool prepare_seam_correction(const SeamControlEntry* set_a, const SeamControlEntry* set_b,
                             int count, SeamCorrection& correction);

// The corrected direction of a lens 2 direction.
LensDirection apply_seam_correction(const SeamCorrection& correction, LensDirection direction);

}  // namespace stitch
