#pragma once
#include "stitch/calibration_reader.h"
#include "stitch/lens_map.h"
#include "stitch/result_codes.h"

// The one entry to the lens-map builders for a file whose camera type is
// known: the player's check of a file before playing it and the
// converter's check before converting it both come here.
namespace stitch {

// Builds the maps of the file at path (a photo's calibration from its JPEG,
// a video's from its MP4) for a width x height frame: map_a alone for a
// single-lens camera (type 1), map_a and map_b for a dual-lens camera
// (type 2). The builder's result; kErrUnknownCameraType for any other
// camera type.
int build_lens_maps(const char* path, bool photo, int camera_type, int width, int height,
                    LensMap* map_a, LensMap* map_b);

// The same over a block already read from the file's own carrier (a
// photo's JPEG, a video's MP4): the same result and the same maps.
int build_lens_maps_from_reading(const CalibrationReading& reading, bool photo, int camera_type,
                                 int width, int height, LensMap* map_a, LensMap* map_b);

// A result of build_lens_maps that gave usable maps.
inline bool lens_maps_built(int result) { return result < kFirstFailureCode; }

}  // namespace stitch
