/*
 * Picks the lens-map builder by camera type. One entry point starts from a path, where the photo
 * flag chooses between the JPEG and MP4 readers; the other starts from a calibration block that
 * has already been read. A camera type that is neither single-lens nor dual-lens is turned away
 * before the path or the reading is used.
 */
#include "stitch/lens_maps.h"

#include "stitch/dual_lens_map.h"
#include "stitch/single_lens_map.h"

namespace stitch {

int build_lens_maps(const char* path, bool photo, int camera_type, int width, int height,
                    LensMap* map_a, LensMap* map_b) {
  if (camera_type == kCameraSingleLens) {
    return photo ? build_single_lens_map_from_photo(path, width, height, map_a)
                 : build_single_lens_map_from_video(path, width, height, map_a);
  }
  if (camera_type == kCameraDualLens) {
    return photo ? build_dual_lens_maps_from_photo(path, width, height, map_a, map_b)
                 : build_dual_lens_maps_from_video(path, width, height, map_a, map_b);
  }
  return kErrUnknownCameraType;
}

int build_lens_maps_from_reading(const CalibrationReading& reading, bool photo, int camera_type,
                                 int width, int height, LensMap* map_a, LensMap* map_b) {
  if (camera_type == kCameraSingleLens) {
    // The photo flag only chooses the code for a missing payload here.
    return single_lens_map_from_reading(reading, photo ? kErrNoPhotoPayload : kErrNoVideoPayload,
                                        width, height, map_a);
  }
  if (camera_type == kCameraDualLens)
    return dual_lens_maps_from_reading(reading, width, height, map_a, map_b);
  return kErrUnknownCameraType;
}

}  // namespace stitch
