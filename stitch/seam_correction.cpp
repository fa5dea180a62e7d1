#include "stitch/seam_correction.h"

#include <initializer_list>

#include "stitch/map_math.h"

namespace stitch {
namespace {

constexpr double kTwoPi = 2.0 * kPi;
// The reference image's angle per pixel, as the cameras store it: rounded to
// single precision.
constexpr double kReferenceRadiansPerPixel = static_cast<double>(static_cast<float>(kPi / 960.0));
constexpr int kReferenceWidth = 1920;

SeamEntryAngles to_angles(const SeamControlEntry& entry) {
  return {static_cast<double>(entry.x0) * kReferenceRadiansPerPixel - kPi,
          kPi - static_cast<double>(entry.y0) * kReferenceRadiansPerPixel,
          static_cast<double>(entry.x1) * kReferenceRadiansPerPixel - kPi,
          kPi - static_cast<double>(entry.y1) * kReferenceRadiansPerPixel};
}

SeamLine line_through(const SeamEntryAngles& angles) {
  const double slope = (angles.lon1 - angles.lon0) / (angles.pol1 - angles.pol0);
  return {slope, angles.lon0 - angles.pol0 * slope};
}

// The first entry sits just after -pi and the last just before +pi; a point
// of theirs measured on the other side of the cut is brought across it.
// The second point of set A is left as it is.
void wrap_end_entries(SeamCorrection& c, double sector_width) {
  SeamEntryAngles& first_a = c.set_a[0];
  SeamEntryAngles& first_b = c.set_b[0];
  for (double* lon : {&first_b.lon0, &first_b.lon1, &first_a.lon0})
    if (!(*lon < kPi - sector_width)) *lon -= kTwoPi;
  if (c.count < 2) return;
  SeamEntryAngles& last_a = c.set_a[c.count - 1];
  SeamEntryAngles& last_b = c.set_b[c.count - 1];
  for (double* lon : {&last_b.lon0, &last_b.lon1, &last_a.lon0})
    if (!(*lon > -sector_width)) *lon += kTwoPi;
}

int sector_of(const SeamCorrection& c, LensDirection direction) {
  for (int i = 0; i + 1 < c.count; ++i) {
    if (c.lines_a[i].at(direction.pol) <= direction.lon &&
        direction.lon <= c.lines_a[i + 1].at(direction.pol))
      return i;
  }
  return c.count - 1;
}

}  // namespace

bool prepare_seam_correction(const SeamControlEntry* set_a, const SeamControlEntry* set_b,
                             int count, SeamCorrection& correction) {
  if (count < 1 || count > kMaxSeamEntries || set_a == nullptr || set_b == nullptr) return false;
  correction.count = count;
  for (int i = 0; i < count; ++i) {
    correction.set_a[i] = to_angles(set_a[i]);
    correction.set_b[i] = to_angles(set_b[i]);
  }
  wrap_end_entries(correction, (kReferenceWidth / count) * kReferenceRadiansPerPixel);
  for (int i = 0; i < count; ++i) {
    correction.lines_a[i] = line_through(correction.set_a[i]);
    correction.lines_b[i] = line_through(correction.set_b[i]);
  }
  return true;
}

LensDirection apply_seam_correction(const SeamCorrection& c, LensDirection direction) {
  if (c.count < 1) return direction;
  const double pol = direction.pol;
  const double lon = direction.lon;
  const int i = sector_of(c, direction);
  const bool last_sector = i == c.count - 1;
  const int j = last_sector ? 0 : i + 1;

  double e = c.lines_a[i].at(pol);
  double m = c.lines_a[j].at(pol);
  const double h = pol * c.set_b[i].pol0 / c.set_a[i].pol1;
  const double l = pol * c.set_b[j].pol0 / c.set_a[j].pol1;
  double g = c.lines_b[i].at(h);
  double f = c.lines_b[j].at(l);
  if (last_sector) {
    // The last sector runs across the +-pi cut back to the first line.
    if (lon < m) {
      e -= kTwoPi;
      g -= kTwoPi;
    } else {
      m += kTwoPi;
      f += kTwoPi;
    }
  }
  double new_lon = g + (lon - e) * (f - g) / (m - e);
  const double new_pol = ((f - new_lon) * h + (new_lon - g) * l) / (f - g);
  if (new_lon >= kPi) new_lon -= kTwoPi;
  return {new_pol, new_lon};
}

}  // namespace stitch
