#include "stitch/view_rotation.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "stitch/map_math.h"

namespace stitch {
namespace {

constexpr double kDegree = kPi / 180.0;

// The three turns as matrices over (forward, right, up): yaw takes forward
// towards right, pitch forward towards up, roll right towards up (so the
// picture's content turns clockwise).
Rotation yaw_rotation(double degrees) {
  const double c = std::cos(degrees * kDegree);
  const double s = std::sin(degrees * kDegree);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Rotation pitch_rotation(double degrees) {
  const double c = std::cos(degrees * kDegree);
  const double s = std::sin(degrees * kDegree);
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

Rotation roll_rotation(double degrees) {
  const double c = std::cos(degrees * kDegree);
  const double s = std::sin(degrees * kDegree);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool parse_angle(std::string_view text, double& value) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

Rotation view_rotation(const ViewAngles& angles) {
  return yaw_rotation(angles.yaw) * pitch_rotation(angles.pitch) * roll_rotation(angles.roll);
}

Rotation operator*(const Rotation& a, const Rotation& b) {
  Rotation product;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      product.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return product;
}

Direction operator*(const Rotation& r, const Direction& d) {
  return {r.m[0][0] * d.forward + r.m[0][1] * d.right + r.m[0][2] * d.up,
          r.m[1][0] * d.forward + r.m[1][1] * d.right + r.m[1][2] * d.up,
          r.m[2][0] * d.forward + r.m[2][1] * d.right + r.m[2][2] * d.up};
}

Rotation transposed(const Rotation& rotation) {
  Rotation t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = rotation.m[j][i];
  return t;
}

// V's first column is its forward, (cos p cos y, cos p sin y, sin p); its
// last row is (sin p, cos p sin r, cos p cos r). With cos p = 0 (a pole)
// the second column, taken with roll 0, is (-sin y, cos y, 0).
ViewAngles view_angles_of(const Rotation& rotation) {
  const auto& m = rotation.m;
  const double level = std::hypot(m[2][1], m[2][2]);
  const double pitch = std::atan2(m[2][0], level) / kDegree;
  // Below this the roll's sine and cosine are rounding, not a direction.
  constexpr double kPole = 1e-12;
  ViewAngles angles;
  if (level < kPole) {
    angles = {std::atan2(-m[0][1], m[1][1]) / kDegree, m[2][0] > 0 ? 90.0 : -90.0, 0.0};
  } else {
    angles = {std::atan2(m[1][0], m[0][0]) / kDegree, pitch, std::atan2(m[2][1], m[2][2]) / kDegree};
  }
  // -180 and 180 are one angle: the range's closed end, and no -0.
  for (double* angle : {&angles.yaw, &angles.pitch, &angles.roll}) {
    if (*angle == -180.0) *angle = 180.0;
    if (*angle == 0.0) *angle = 0.0;
  }
  return angles;
}

Direction direction_at(double yaw_degrees, double pitch_degrees) {
  const double yaw = yaw_degrees * kDegree;
  const double pitch = pitch_degrees * kDegree;
  return {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
}

Direction panorama_direction(double column, double row, int width, int height) {
  return direction_at((column - width / 2.0) * 360.0 / width, 90.0 - row * 180.0 / height);
}

PanoramaPoint panorama_point(const Direction& d, int width, int height) {
  const double yaw = std::atan2(d.right, d.forward) / kDegree;
  const double pitch = std::asin(std::clamp(d.up, -1.0, 1.0)) / kDegree;
  double column = width / 2.0 + yaw * width / 360.0;
  if (column >= width) column -= width;
  if (column < 0.0) column += width;
  return {column, (90.0 - pitch) * height / 180.0};
}

bool parse_view_angles(std::string_view text, ViewAngles& angles, std::string& reason) {
  double values[3] = {};
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    const auto comma = rest.find(',');
    const bool last = i == 2;
    if (last != (comma == std::string_view::npos)) {
      reason = "three angles in degrees are expected, YAW,PITCH,ROLL";
      return false;
    }
    const std::string_view field = last ? rest : rest.substr(0, comma);
    if (!parse_angle(field, values[i])) {
      static constexpr const char* kNames[3] = {"yaw", "pitch", "roll"};
      reason = std::string("the ") + kNames[i] + " is not a number of degrees: \"" +
               std::string(trimmed(field)) + "\"";
      return false;
    }
    if (!last) rest.remove_prefix(comma + 1);
  }
  angles = {values[0], values[1], values[2]};
  reason.clear();
  return true;
}

std::string view_angles_text(const ViewAngles& angles) {
  std::string text;
  for (const double value : {angles.yaw, angles.pitch, angles.roll}) {
    char buffer[32];
    // Shortest round trip; -0 is written as 0.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value == 0.0 ? 0.0 : value);
    if (!text.empty()) text += ',';
    text.append(buffer, error == std::errc() ? end : buffer);
  }
  return text;
}

}  // namespace stitch
