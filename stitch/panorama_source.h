#pragma once
// A panorama source read once per open: the camera type, the frame size,
// the colour matrix's name, the calibration's lens record and the lens
// maps for that size. The player core, the converter's check, the preview
// and the conversion library all start from this record, so a file's
// calibration block is read and deciphered once however many of them look
// at it.
#include <memory>
#include <string>

#include "stitch/calibration_reader.h"
#include "stitch/lens_map.h"

namespace stitch {

// What the caller already knows of the file from the media information
// library: frame size and the matrix text (empty when unknown).
struct SourceFacts {
  int width = 0;
  int height = 0;
  std::wstring matrix_coefficients;
};

struct PanoramaSourceRecord {
  // get_camera_type's value for the file: 1 or 2 for a camera file, else
  // its failure code (kResultDecryptionFailed, kErrNoCalibration,
  // kErrUnknownCameraType).
  int camera_type = 0;
  bool photo = false;
  SourceFacts facts;
  // Filled when camera_type is 1 or 2 and the lens record has that type's
  // length (camera_type 0 otherwise).
  CameraCalibration calibration;
  // build_lens_maps' result for this size (kErrUnknownCameraType for a
  // file of no camera); the maps are valid when maps_ready().
  // For a photo: what the photo job's own calibration reader answers for
  // the same block (the camera type, or its failure code), so the job
  // stitches from this record without reading the block again.
  int photo_calibration_result = 0;
  int maps_result = 0;
  // Allocated at the first camera file and reused by later reads into the
  // same record; a file of no camera leaves them as they were.
  std::unique_ptr<LensMap> map_a;
  std::unique_ptr<LensMap> map_b;

  bool is_camera_file() const;
  bool maps_ready() const;
};

// Reads path's calibration block once and fills record: camera type as
// get_camera_type gives it, the lens record, and the maps as build_lens_maps
// would build them for facts' size (a photo's block from its JPEG, a
// video's from its MP4). Maps are allocated only for a camera file; false
// when memory for them ran out (record then holds the camera type only).
bool read_panorama_source(const char* path, bool photo, const SourceFacts& facts,
                          PanoramaSourceRecord& record);

// The camera calibration of path's block read from carrier (a video's:
// CarrierKind::kMp4); false when the file has none (no block, not
// deciphered, camera type neither 1 nor 2, lens record of the wrong
// length), calibration then left alone.
bool read_camera_calibration(const char* path, CarrierKind carrier,
                             CameraCalibration& calibration);

}  // namespace stitch
