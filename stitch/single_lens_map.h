#pragma once
#include "stitch/lens_calibration.h"
#include "stitch/lens_map.h"

// The lens map of a single-lens camera (camera type 1): 49 rows, 0 to 96
// degrees from the lens axis; column j looks at azimuth 270 degrees minus
// j * 2 degrees.
namespace stitch {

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

}  // namespace stitch
