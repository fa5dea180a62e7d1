#pragma once

// How the camera was held when it took a photo, in degrees. The photo maps
// turn the panorama so that the horizon comes out level whichever way it was.
namespace stitch {

enum class PhotoOrientation : int {
  kDegrees0 = 0,
  kDegrees90 = 90,
  kDegrees180 = 180,
  kDegrees270 = 270,
};

// True for 0, 90, 180 and 270. A PhotoOrientation made from any other
// number is refused by every photo map builder.
constexpr bool is_photo_orientation(int degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

constexpr bool is_photo_orientation(PhotoOrientation orientation) {
  return is_photo_orientation(static_cast<int>(orientation));
}

}  // namespace stitch
