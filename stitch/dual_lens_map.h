#pragma once
#include "stitch/calibration_reader.h"
#include "stitch/lens_calibration.h"
#include "stitch/lens_map.h"

// The two lens maps of a dual-lens camera (camera type 2), 52 rows each.
// Lens 1: row k is k * 2 degrees from its axis, column j at longitude
// -j * 2 degrees. Lens 2: row k is output row 39 + k of the pole-to-pole
// grid, pi - (39 + k) * 2 degrees from its axis, column j at longitude
// -pi + j * 2 degrees; its positions lie in the right half of the frame.
namespace stitch {

// Computes both maps in double precision for a width x height frame.
// kMapsBuilt, kErrOutputSize when width is not twice a positive height,
// kErrLensRecord for a curve selector other than 0, 1, 2 or more than 50
// seam entries, kErrNoMemory for a null map or a failed allocation.
int build_dual_lens_maps(const DualLensCalibration& calibration, int width, int height,
                         LensMap* map_a, LensMap* map_b);

// The same from the calibration block of an MP4 video or a JPEG photo. The
// frame size is checked before anything else (kErrOutputSize); then
// kErrNoCalibration (no path), kErrNoVideoPayload (no payload, either
// carrier), kErrNoMarker, kErrNoMemory, kErrEmptyBase64, kErrDecryption,
// kErrNoCameraTypeRecord (tag 5 missing), kErrLensRecord (tag 7 missing or
// neither 1652 nor 1656 bytes), and the results of build_dual_lens_maps.
int build_dual_lens_maps_from_video(const char* path, int width, int height, LensMap* map_a,
                                    LensMap* map_b);
int build_dual_lens_maps_from_photo(const char* path, int width, int height, LensMap* map_a,
                                    LensMap* map_b);
// The same from a block already read (either carrier), in the same order.
int dual_lens_maps_from_reading(const CalibrationReading& reading, int width, int height,
                                LensMap* map_a, LensMap* map_b);

}  // namespace stitch
