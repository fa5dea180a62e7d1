#include "converter/preview_turn.h"

#include "stitch/result_codes.h"

namespace converter {
namespace {

using stitch::Rotation;

// Rows over (forward, right, up): the unturned panorama at the rotation
// shows in direction e what it shows at rotation 0 in direction H e.
//
// Dual-lens: at 180 the strips are turned by half a turn (a roll of 180);
// at 90 and 270 the lenses look down and up.
Rotation DualLensHeldTurn(int degrees) {
  switch (degrees) {
    case 90: return {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    case 180: return {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    case 270: return {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}};
    default: return {};
  }
}

// Single-lens: the lens's frame at rotation 0 (axis up) undone after its
// frame at the rotation (stitch/single_lens_photo_map.cpp's lens frames).
Rotation SingleLensHeldTurn(int degrees) {
  switch (degrees) {
    case 90: return {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}};
    case 180: return {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    case 270: return {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    default: return {};
  }
}

}  // namespace

stitch::Rotation HeldCameraTurn(int cameraType, int degrees) {
  if (cameraType == stitch::kCameraDualLens) return DualLensHeldTurn(degrees);
  if (cameraType == stitch::kCameraSingleLens) return SingleLensHeldTurn(degrees);
  return {};
}

stitch::ViewAngles PreviewTurn(int cameraType, int degrees, const stitch::ViewAngles& level) {
  const bool held = (cameraType == stitch::kCameraDualLens ||
                     cameraType == stitch::kCameraSingleLens) &&
                    (degrees == 90 || degrees == 180 || degrees == 270);
  if (!held) return level;
  return stitch::view_angles_of(HeldCameraTurn(cameraType, degrees) *
                                stitch::view_rotation(level));
}

}  // namespace converter
