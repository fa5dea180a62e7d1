/*
 * Evaluates a sampled lens curve in both directions and gives a radius factor along a circle.
 * LensCurveModel copies 51 samples of the chosen table; radius interpolates them, and angle
 * inverts radius by a numeric search. Both need a model whose valid() is true, since an unknown
 * selector leaves the samples empty. radius_profile stands apart and uses no samples.
 */
#include "lens_optics.h"

#include <cmath>

#include "stitch/lens_curve_tables.h"

namespace camera_sim {
namespace {

constexpr double kDegree = kPi / 180.0;

struct Table {
  const float* samples;
  double delta_degrees;
};

}  // namespace

LensCurveModel::LensCurveModel(int selector) {
  namespace tables = stitch::lens_tables;
  const Table known[] = {{tables::kCurve0, tables::kCurve0DeltaDegrees},
                         {tables::kCurve1, tables::kCurve1DeltaDegrees},
                         {tables::kCurve2, tables::kCurve2DeltaDegrees}};
  if (selector < 0 || selector > 2) return;
  const Table& table = known[selector];
  samples_.assign(table.samples, table.samples + 51);
  delta_ = table.delta_degrees * kDegree;
}

double LensCurveModel::radius(double theta) const {
  // Written as a negation so that NaN gives 0 as well.
  if (!(theta >= 0)) return 0;
  const int count = static_cast<int>(samples_.size());
  // The sample at or below theta anchors a window of five, moved inward at
  // the ends of the table.
  int anchor = static_cast<int>(std::floor(theta / delta_));
  if (anchor >= count) anchor = count - 1;
  // The division may round across a sample, so the anchor is checked again by multiplication.
  if (anchor + 1 < count && (anchor + 1) * delta_ <= theta) ++anchor;
  if (anchor > 0 && anchor * delta_ > theta) --anchor;
  int first = anchor - 2;
  // With 51 samples, anchor 25 uses samples 23 to 27, anchor 1 uses 0 to 4 and anchor 49 uses 46
  // to 50.
  if (anchor <= 1) first = 0;
  if (anchor > count - 3) first = count - 5;
  double sum = 0;
  for (int i = first; i < first + 5; ++i) {
    double weight = 1;
    for (int m = first; m < first + 5; ++m)
      if (m != i) weight *= (theta - m * delta_) / ((i - m) * delta_);
    sum += weight * samples_[static_cast<std::size_t>(i)];
  }
  return sum;
}

double LensCurveModel::angle(double image_radius, double max_theta) const {
  if (image_radius <= 0) return 0;
  if (radius(max_theta) <= image_radius) return max_theta;
  // Bracket the angle between two samples (or the last sample and
  // max_theta), then close in with the Illinois variant of regula falsi.
  double low = 0;
  double high = max_theta;
  for (std::size_t k = 1; k < samples_.size(); ++k) {
    const double theta = delta_ * static_cast<double>(k);
    if (theta >= max_theta) break;
    if (samples_[k] > image_radius) {
      high = theta;
      break;
    }
    low = theta;
  }
  double f_low = radius(low) - image_radius;
  double f_high = radius(high) - image_radius;
  int side = 0;
  for (int i = 0; i < 100 && high - low > 1e-14; ++i) {
    const double theta = (low * f_high - high * f_low) / (f_high - f_low);
    const double f = radius(theta) - image_radius;
    if (f == 0) return theta;
    if ((f < 0) == (f_low < 0)) {
      low = theta;
      f_low = f;
      // The low end moved twice in a row, so the value kept for the high end is halved. This pulls
      // the next estimate towards that end.
      if (side == -1) f_high /= 2;
      side = -1;
    } else {
      high = theta;
      f_high = f;
      if (side == 1) f_low /= 2;
      side = 1;
    }
    if (std::abs(f) < 1e-15) break;
  }
  return (low * f_high - high * f_low) / (f_high - f_low);
}

double radius_profile(double scale_base, double position) {
  // Controls 40 positions apart from position 20: 27 at the base, a ramp of
  // seven steps of 0.0018, five at base + 0.013, the ramp down, two at base.
  static constexpr int kRampSteps[48] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5,
                                         6, 7, -1, -1, -1, -1, -1, 7, 6, 5, 4, 3, 2, 1, 0, 0};
  const auto control = [&](int index) {
    const int steps = kRampSteps[index % 48];
    const double high = static_cast<double>(static_cast<float>(scale_base) + 0.013f);
    return steps < 0 ? high : scale_base + 0.0018 * steps;
  };
  // The second fmod handles negative values: position 0 gives -20, then 1900, which is control 47
  // at t = 0.5.
  const double from_first = std::fmod(std::fmod(position - 20.0, 1920.0) + 1920.0, 1920.0);
  const int index = static_cast<int>(from_first / 40.0);
  const double t = (from_first - 40.0 * index) / 40.0;
  // Position 1120 lies halfway between controls 27 and 28, one and two steps up, and gives the
  // base + 0.0027. After control 47 the modulo in control leads back to control 0.
  return control(index) + t * (control(index + 1) - control(index));
}

}  // namespace camera_sim
