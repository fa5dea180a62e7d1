#pragma once
// Directions and turns of the sphere, named relative to the upright
// equirectangular panorama the converter writes: forward is its centre
// column on its middle row, yaw > 0 turns right (towards increasing
// columns), pitch > 0 up (towards the top row), roll > 0 turns the picture
// clockwise as the viewer sees it (a point right of the centre moves down).
// A view (yaw, pitch, roll) is the rotation V = Yaw(yaw) Pitch(pitch)
// Roll(roll) of view-frame directions (roll first): its forward looks at
// (yaw, pitch) of the panorama. The panorama turns (--orient), the flat
// views and the level tools all use these.
#include <string>
#include <string_view>

namespace stitch {

// A unit direction in the panorama's frame.
struct Direction {
  double forward = 1.0;
  double right = 0.0;
  double up = 0.0;
};

// Degrees, any finite values.
struct ViewAngles {
  double yaw = 0.0;
  double pitch = 0.0;
  double roll = 0.0;
};

// True unless all three angles are exactly 0: a turn of (0, 0, 0) leaves the
// panorama to the unturned stitch, byte for byte.
inline bool turns(const ViewAngles& angles) {
  return angles.yaw != 0.0 || angles.pitch != 0.0 || angles.roll != 0.0;
}

inline bool operator==(const ViewAngles& a, const ViewAngles& b) {
  return a.yaw == b.yaw && a.pitch == b.pitch && a.roll == b.roll;
}

// A rotation as a 3 x 3 matrix over (forward, right, up): m[i][j] is row i,
// column j; applied to a direction as a column vector.
struct Rotation {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// V = Yaw(yaw) Pitch(pitch) Roll(roll).
Rotation view_rotation(const ViewAngles& angles);
Rotation operator*(const Rotation& a, const Rotation& b);
Direction operator*(const Rotation& rotation, const Direction& direction);
// The inverse turn.
Rotation transposed(const Rotation& rotation);
// The angles whose view_rotation is rotation (a proper rotation): yaw and
// roll in (-180, 180], pitch in [-90, 90]. Looking straight up or down
// only yaw + roll (or yaw - roll) is fixed: roll is 0 there.
ViewAngles view_angles_of(const Rotation& rotation);

// The direction of yaw and pitch in degrees.
Direction direction_at(double yaw_degrees, double pitch_degrees);

// Panorama pixels by index, without a half pixel, as the stitcher samples
// them: column c, row r of a width x height panorama look at yaw
// (c - width / 2) x 360 / width and pitch 90 - r x 180 / height; column
// width / 2 on row height / 2 is exactly forward, row 0 straight up.
Direction panorama_direction(double column, double row, int width, int height);

struct PanoramaPoint {
  double column;  // [0, width)
  double row;     // [0, height]
};
// The inverse of panorama_direction; straight up or down gives column
// width / 2.
PanoramaPoint panorama_point(const Direction& direction, int width, int height);

// "YAW,PITCH,ROLL" in degrees: three finite decimal numbers separated by
// commas, spaces allowed around each. false, with reason saying what is
// wrong in words, for anything else.
bool parse_view_angles(std::string_view text, ViewAngles& angles, std::string& reason);

// The angles as parse_view_angles reads them back exactly ("30,-12,7.5").
std::string view_angles_text(const ViewAngles& angles);

}  // namespace stitch
