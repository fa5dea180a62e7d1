// The lens-map entry points that read the calibration from a camera file.
#include <cstdio>

#include "stitch/calibration.h"
#include "stitch/carrier.h"
#include "stitch/dual_lens_map.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"

namespace stitch {
namespace {

using CarrierReader = int (*)(const char*, ByteBuffer&);

// Reads the payload with reader and decodes its block; kMapsBuilt or the map
// builders' code for the step that failed.
int read_calibration_block(const char* path, CarrierReader reader, int no_payload_code,
                           CalibrationBlock& block) {
  ByteBuffer payload;
  // A failed read and an empty payload are reported alike, with the code the caller chose for its
  // kind of file.
  if (reader(path, payload) != kReadOk || payload.length <= 0) return no_payload_code;
  switch (decode_calibration_block(payload, block)) {
    case CalibrationDecodeStatus::kOk:
      return kMapsBuilt;
    case CalibrationDecodeStatus::kNoPayload:
      return no_payload_code;
    case CalibrationDecodeStatus::kNoMarker:
      return kErrNoMarker;
    case CalibrationDecodeStatus::kNoMemory:
      return kErrNoMemory;
    case CalibrationDecodeStatus::kEmptyText:
      return kErrEmptyBase64;
    case CalibrationDecodeStatus::kDecryptionFailed:
      return kErrDecryption;
  }
  // Reached only if the status is none of the values listed above.
  return kErrDecryption;
}

// The steps run in order: path, payload and block, camera type record, lens record, map. The first
// one that fails decides the code, and map is handed over only to the final builder, so earlier
// failures leave it untouched.
int single_lens_map_from(const char* path, CarrierReader reader, int no_payload_code, int width,
                         int height, LensMap* map) {
  if (path == nullptr) return kErrNoCalibration;
  CalibrationBlock block;
  const int read = read_calibration_block(path, reader, no_payload_code, block);
  if (read != kMapsBuilt) return read;
  // Only the presence of the camera type record matters here; its value is not looked at, and the
  // length of the lens record is what has to fit the expected layout.
  if (find_calibration_record(block.table, kTagCameraType) == nullptr) {
    std::fputs("could not find camera type\n", stdout);
    return kErrNoCameraTypeRecord;
  }
  const CalibrationRecord* lens = find_calibration_record(block.table, kTagLensCalibration);
  // The reader takes no length and uses fixed offsets, its last float ending at byte 28, so the
  // size must be settled before lens->data is read.
  if (lens == nullptr || lens->length != kSingleLensCalibrationSize) return kErrLensRecord;
  return build_single_lens_map(read_single_lens_calibration(lens->data), width, height, map);
}

// Follows the same steps as single_lens_map_from after a check that the output is exactly twice as
// wide as high: 1920 x 960 passes, 1920 x 1080 does not. The product is computed in long long, so
// a large height cannot overflow it.
int dual_lens_maps_from(const char* path, CarrierReader reader, int width, int height,
                        LensMap* map_a, LensMap* map_b) {
  // The frame size is checked before the file is looked at.
  if (height <= 0 || static_cast<long long>(width) != 2LL * height) return kErrOutputSize;
  // Comes after the size check, so a null path with a bad frame size reports kErrOutputSize.
  if (path == nullptr) return kErrNoCalibration;
  CalibrationBlock block;
  const int read = read_calibration_block(path, reader, kErrNoVideoPayload, block);
  if (read != kMapsBuilt) return read;
  if (find_calibration_record(block.table, kTagCameraType) == nullptr)
    return kErrNoCameraTypeRecord;
  const CalibrationRecord* lens = find_calibration_record(block.table, kTagLensCalibration);
  // Both lengths are accepted because the reader stops at byte 1652, which leaves the padding of
  // the longer record unread.
  if (lens == nullptr || (lens->length != kDualLensCalibrationSize &&
                          lens->length != kDualLensCalibrationPaddedSize))
    return kErrLensRecord;
  return build_dual_lens_maps(read_dual_lens_calibration(lens->data), width, height, map_a,
                              map_b);
}

}  // namespace

// The video and photo variants share all steps and differ only in the reader and the code for a
// missing payload.
int build_single_lens_map_from_video(const char* path, int width, int height, LensMap* map) {
  return single_lens_map_from(path, read_mp4_user_data, kErrNoVideoPayload, width, height, map);
}

int build_single_lens_map_from_photo(const char* path, int width, int height, LensMap* map) {
  return single_lens_map_from(path, read_jpeg_exif, kErrNoPhotoPayload, width, height, map);
}

int build_dual_lens_maps_from_video(const char* path, int width, int height, LensMap* map_a,
                                    LensMap* map_b) {
  return dual_lens_maps_from(path, read_mp4_user_data, width, height, map_a, map_b);
}

int build_dual_lens_maps_from_photo(const char* path, int width, int height, LensMap* map_a,
                                    LensMap* map_b) {
  return dual_lens_maps_from(path, read_jpeg_exif, width, height, map_a, map_b);
}

}  // namespace stitch
