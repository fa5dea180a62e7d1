#pragma once
#include "stitch/calibration_reader.h"
#include "stitch/lens_calibration.h"
#include "stitch/lens_map.h"

// The lens map of a single-lens camera (camera type 1): 49 rows, 0 to 96
// degrees from the lens axis; column j looks at azimuth 270 degrees minus
// j * 2 degrees.
namespace stitch {

// The lens circle in the pixels of a width x height video frame: the
// recorded centre placed by the frame's shape (4:3 and square frames are
// cropped from the 16:9 sensor, a 1.8:1 frame pads it) and the radius of
// the 95-degree ray, 10 reference pixels inside the recorded circle.
struct SingleLensFrameGeometry {
  int centre_x;
  int centre_y;
  float radius;
};
SingleLensFrameGeometry single_lens_frame_geometry(const SingleLensCalibration& calibration,
                                                   int width, int height);

// Fills rows 0..48 of map for a frame of width x height, in single
// precision. Returns kMapsBuiltChanged when the lens centre or radius in
// frame pixels differ from the previous call (of any single-lens builder),
// kMapsBuilt when they are the same, kErrNoMemory for a null map.
int build_single_lens_map(const SingleLensCalibration& calibration, int width, int height,
                          LensMap* map);

// The same from the calibration block of an MP4 video or a JPEG photo:
// kMapsBuilt / kMapsBuiltChanged, or kErrNoCalibration (no path),
// kErrNoVideoPayload / kErrNoPhotoPayload, kErrNoMarker, kErrNoMemory,
// kErrEmptyBase64, kErrDecryption, kErrNoCameraTypeRecord (tag 5 missing,
// also printed as "could not find camera type"), kErrLensRecord (tag 7
// missing or not 28 bytes).
int build_single_lens_map_from_video(const char* path, int width, int height, LensMap* map);
int build_single_lens_map_from_photo(const char* path, int width, int height, LensMap* map);
// The same from a block already read (no_payload_code: kErrNoVideoPayload
// for the MP4 carrier, kErrNoPhotoPayload for the JPEG one).
int single_lens_map_from_reading(const CalibrationReading& reading, int no_payload_code,
                                 int width, int height, LensMap* map);

}  // namespace stitch
