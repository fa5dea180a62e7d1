#pragma once
#include <vector>

// The optics of the simulated lenses: the sampled lens curve r(theta) with
// its 5-point Lagrange interpolation and its inverse, and the per-longitude
// radius profile of the dual-lens cameras. Written apart from the engine on
// purpose: the tests compare the engine's maps with this model.
namespace camera_sim {

inline constexpr double kPi = 3.14159265358979323846;

class LensCurveModel {
 public:
  // Curve 0, 1 or 2 of the lens makers' tables; false from valid() otherwise.
  explicit LensCurveModel(int selector);
  bool valid() const { return !samples_.empty(); }

  // Normalised image radius of a ray at theta radians from the axis.
  double radius(double theta) const;
  // The angle whose radius is the given one (theta >= 0); radii past the
  // table are followed along the last Lagrange window up to max_theta.
  double angle(double image_radius, double max_theta) const;
  double last_angle() const { return delta_ * static_cast<double>(samples_.size() - 1); }

 private:
  std::vector<double> samples_;
  double delta_ = 0;
};

// The radius factor of the dual-lens cameras at a position on a circle of
// 1920 positions: a piecewise-linear bump of +0.013 on the scale base.
double radius_profile(double scale_base, double position);

}  // namespace camera_sim
