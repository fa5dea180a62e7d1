#include "seam_warp.h"

#include <cstddef>

#include "lens_optics.h"

namespace camera_sim {
namespace {

constexpr double kTwoPi = 2 * kPi;
// The reference image's angle per pixel, as the cameras round it.
const double kRadiansPerPixel = static_cast<double>(static_cast<float>(kPi / 960.0));

}  // namespace

double SeamWarp::Line::lon_at(double pol) const {
  return lon0 + (pol - pol0) * (lon1 - lon0) / (pol1 - pol0);
}

SeamWarp::SeamWarp(const std::vector<SeamEntry>& set_a, const std::vector<SeamEntry>& set_b) {
  const std::size_t count = set_a.size() < set_b.size() ? set_a.size() : set_b.size();
  if (count == 0) return;
  const auto line = [](const SeamEntry& e) {
    const auto lon = [](float x) { return static_cast<double>(x) * kRadiansPerPixel - kPi; };
    const auto pol = [](float y) { return kPi - static_cast<double>(y) * kRadiansPerPixel; };
    return Line{pol(e.y0), lon(e.x0), pol(e.y1), lon(e.x1)};
  };
  for (std::size_t i = 0; i < count; ++i) {
    a_.push_back(line(set_a[i]));
    b_.push_back(line(set_b[i]));
  }
  // Lines of the first entry found beyond +pi - w, and of the last beyond
  // -w, belong on the other side of the cut (all but A's second point).
  const double sector = static_cast<double>(1920 / static_cast<int>(count)) * kRadiansPerPixel;
  for (double* lon : {&b_.front().lon0, &b_.front().lon1, &a_.front().lon0})
    if (*lon >= kPi - sector) *lon -= kTwoPi;
  if (count > 1)
    for (double* lon : {&b_.back().lon0, &b_.back().lon1, &a_.back().lon0})
      if (*lon <= -sector) *lon += kTwoPi;
}

LensDirection SeamWarp::apply(LensDirection d) const {
  if (a_.empty()) return d;
  const std::size_t n = a_.size();
  std::size_t left = n - 1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (a_[i].lon_at(d.pol) <= d.lon && d.lon <= a_[i + 1].lon_at(d.pol)) {
      left = i;
      break;
    }
  }
  const std::size_t right = left + 1 < n ? left + 1 : 0;
  // Polar angles scale from A's second point to B's first point, per line.
  const double pol_left = d.pol * b_[left].pol0 / a_[left].pol1;
  const double pol_right = d.pol * b_[right].pol0 / a_[right].pol1;
  double a_left = a_[left].lon_at(d.pol);
  double a_right = a_[right].lon_at(d.pol);
  double b_left = b_[left].lon_at(pol_left);
  double b_right = b_[right].lon_at(pol_right);
  if (right == 0) {  // the sector across the cut
    if (d.lon < a_right) {
      a_left -= kTwoPi;
      b_left -= kTwoPi;
    } else {
      a_right += kTwoPi;
      b_right += kTwoPi;
    }
  }
  const double fraction = (d.lon - a_left) / (a_right - a_left);
  const double lon = b_left + fraction * (b_right - b_left);
  const double pol = ((b_right - lon) * pol_left + (lon - b_left) * pol_right) / (b_right - b_left);
  return {pol, lon >= kPi ? lon - kTwoPi : lon};
}

}  // namespace camera_sim
