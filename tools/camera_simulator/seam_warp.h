#pragma once
#include <vector>

#include "calibration_values.h"

// The seam warp of a dual-lens camera's second lens: between two lines of
// control set A a direction is carried to the sector between the matching
// lines of set B. Longitudes in (-pi, pi], polar angles from lens 2's axis.
namespace camera_sim {

struct LensDirection {
  double pol;
  double lon;
};

class SeamWarp {
 public:
  SeamWarp(const std::vector<SeamEntry>& set_a, const std::vector<SeamEntry>& set_b);
  bool active() const { return !a_.empty(); }
  LensDirection apply(LensDirection direction) const;

 private:
  // A control line as two points (pol, lon) and lon as a function of pol.
  struct Line {
    double pol0, lon0, pol1, lon1;
    double lon_at(double pol) const;
  };
  std::vector<Line> a_;
  std::vector<Line> b_;
};

}  // namespace camera_sim
