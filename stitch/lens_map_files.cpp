// The lens-map entry points that read the calibration from a camera file.
#include "platform/trace.h"
#include "stitch/calibration_reader.h"
#include "stitch/dual_lens_map.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"

namespace stitch {
namespace {

// kMapsBuilt when reading holds a decoded block, else the map builders' code
// for the step that failed.
int reading_result(const CalibrationReading& reading, int no_payload_code) {
  // Both flags are tested before status, so a missing path or payload gives its own code whatever
  // status says.
  if (!reading.path_given) return kErrNoCalibration;
  if (!reading.payload_found) return no_payload_code;
  switch (reading.status) {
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
  // Reached only by a status outside the cases above. It must still be a failure code, since
  // kMapsBuilt would let the callers go on to the record table.
  return kErrDecryption;
}

// The frame must be exactly twice as wide as it is high: 1920 x 960 passes, 1921 x 960 does not.
// The height test turns away 0 x 0, which would otherwise satisfy the equality, and the 64-bit
// product keeps a large height from overflowing int.
bool frame_fits_dual_lens(int width, int height) {
  return height > 0 && static_cast<long long>(width) == 2LL * height;
}

}  // namespace

int single_lens_map_from_reading(const CalibrationReading& reading, int no_payload_code,
                                 int width, int height, LensMap* map) {
  const int read = reading_result(reading, no_payload_code);
  if (read != kMapsBuilt) return read;
  const CalibrationRecordTable& table = reading.block.table;
  // The record is only tested for presence, so that a table without a camera type gets a different
  // code from one without a fitting lens record.
  if (find_calibration_record(table, kTagCameraType) == nullptr) {
    platform::Trace("could not find camera type\n");
    return kErrNoCameraTypeRecord;
  }
  const CalibrationRecord* lens = find_fitting_lens_record(table, kCameraSingleLens);
  if (lens == nullptr) return kErrLensRecord;
  // read_single_lens_calibration gets a bare pointer and no length, so the record must already be
  // known to hold its 28 bytes here.
  return build_single_lens_map(read_single_lens_calibration(lens->data), width, height, map);
}

int dual_lens_maps_from_reading(const CalibrationReading& reading, int width, int height,
                                LensMap* map_a, LensMap* map_b) {
  // Tested before the reading, so a wrong frame size wins over any reading error.
  // build_lens_maps_from_reading comes here directly, without passing the same test in the file
  // entry points.
  if (!frame_fits_dual_lens(width, height)) return kErrOutputSize;
  const int read = reading_result(reading, kErrNoVideoPayload);
  if (read != kMapsBuilt) return read;
  const CalibrationRecordTable& table = reading.block.table;
  if (find_calibration_record(table, kTagCameraType) == nullptr) return kErrNoCameraTypeRecord;
  const CalibrationRecord* lens = find_fitting_lens_record(table, kCameraDualLens);
  if (lens == nullptr) return kErrLensRecord;
  return build_dual_lens_maps(read_dual_lens_calibration(lens->data), width, height, map_a,
                              map_b);
}

int build_single_lens_map_from_video(const char* path, int width, int height, LensMap* map) {
  CalibrationReading reading;
  // The outcome is taken from reading itself, which reading_result later turns into a code.
  read_calibration_block(path, CarrierKind::kMp4, reading);
  return single_lens_map_from_reading(reading, kErrNoVideoPayload, width, height, map);
}

int build_single_lens_map_from_photo(const char* path, int width, int height, LensMap* map) {
  CalibrationReading reading;
  read_calibration_block(path, CarrierKind::kJpeg, reading);
  return single_lens_map_from_reading(reading, kErrNoPhotoPayload, width, height, map);
}

// The frame size is checked before the file is looked at.
int build_dual_lens_maps_from_video(const char* path, int width, int height, LensMap* map_a,
                                    LensMap* map_b) {
  // dual_lens_maps_from_reading repeats this test; here it spares a read whose result would be
  // thrown away.
  if (!frame_fits_dual_lens(width, height)) return kErrOutputSize;
  CalibrationReading reading;
  read_calibration_block(path, CarrierKind::kMp4, reading);
  return dual_lens_maps_from_reading(reading, width, height, map_a, map_b);
}

int build_dual_lens_maps_from_photo(const char* path, int width, int height, LensMap* map_a,
                                    LensMap* map_b) {
  if (!frame_fits_dual_lens(width, height)) return kErrOutputSize;
  CalibrationReading reading;
  read_calibration_block(path, CarrierKind::kJpeg, reading);
  return dual_lens_maps_from_reading(reading, width, height, map_a, map_b);
}

}  // namespace stitch
