/*
 * Builds one rotation matrix from three angles in degrees at construction, then uses it to turn
 * directions or turn them back. Both ways read the same matrix, so they undo each other up to
 * rounding.
 */
#include "pose_angles.h"

#include <cmath>

#include "lens_optics.h"

namespace camera_sim {
namespace {

using Matrix = double[3][3];

// The product must not be the same array as a or b, since entries are written while both are still
// being read.
void multiply(const Matrix a, const Matrix b, Matrix product) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

}  // namespace

// Columns are the images of forward, right and up. Yaw: forward -> (c, s, 0);
// pitch: forward -> (c, 0, s); roll: right -> (0, c, s).
PoseTurn::PoseTurn(const PoseAngles& angles) {
  const double degree = kPi / 180;
  const double cy = std::cos(angles.yaw * degree), sy = std::sin(angles.yaw * degree);
  const double cp = std::cos(angles.pitch * degree), sp = std::sin(angles.pitch * degree);
  const double cr = std::cos(angles.roll * degree), sr = std::sin(angles.roll * degree);
  const Matrix yaw = {{cy, -sy, 0}, {sy, cy, 0}, {0, 0, 1}};
  // At pitch 90 forward becomes up and up becomes (-1, 0, 0), backward.
  const Matrix pitch = {{cp, 0, -sp}, {0, 1, 0}, {sp, 0, cp}};
  const Matrix roll = {{1, 0, 0}, {0, cr, -sr}, {0, sr, cr}};
  Matrix yaw_pitch;
  // The rightmost factor acts first, so swapping factors changes the combined turn.
  multiply(yaw, pitch, yaw_pitch);
  multiply(yaw_pitch, roll, m_);
}

WorldDirection PoseTurn::apply(const WorldDirection& d) const {
  return {m_[0][0] * d.forward + m_[0][1] * d.right + m_[0][2] * d.up,
          m_[1][0] * d.forward + m_[1][1] * d.right + m_[1][2] * d.up,
          m_[2][0] * d.forward + m_[2][1] * d.right + m_[2][2] * d.up};
}

// A rotation's inverse is its transpose.
WorldDirection PoseTurn::apply_inverse(const WorldDirection& d) const {
  // Reads m_ by columns: with yaw 90 alone, right (0, 1, 0) returns to forward (1, 0, 0).
  return {m_[0][0] * d.forward + m_[1][0] * d.right + m_[2][0] * d.up,
          m_[0][1] * d.forward + m_[1][1] * d.right + m_[2][1] * d.up,
          m_[0][2] * d.forward + m_[1][2] * d.right + m_[2][2] * d.up};
}

}  // namespace camera_sim
