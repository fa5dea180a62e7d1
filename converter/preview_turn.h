#pragma once
// The turn that shows a camera file as the converter's job writes it at a
// rotation and a Level turn: the job's output at rotation R and turn V
// shows in direction e what the rotation-0 unturned panorama shows at
// H_R V e, H_R being the turn that undoes the held camera (a different one
// for each kind of camera, as its stitcher lays out the lenses).
#include "stitch/view_rotation.h"

namespace converter {

// H_R for get_camera_type's value cameraType and rotation degrees; the
// identity for rotation 0, for a file of no camera (a 2:1 picture takes no
// rotation) and for a rotation outside the four.
stitch::Rotation HeldCameraTurn(int cameraType, int degrees);

// The angles of H_R V; level itself where H_R is the identity, so that a
// rotation-0 preview draws the Level values exactly.
stitch::ViewAngles PreviewTurn(int cameraType, int degrees, const stitch::ViewAngles& level);

}  // namespace converter
