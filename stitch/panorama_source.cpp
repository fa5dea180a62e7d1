/*
 * Fills one record per opened file with its camera type, lens calibration, lens maps and, for a
 * photo, the photo job's own answer. The type comes from a search of both carriers, the rest from
 * the file's own one. Only running out of memory for the maps gives false; a file of no camera
 * returns true with its code in the record.
 */
#include "stitch/panorama_source.h"

#include <new>

#include "stitch/lens_maps.h"
#include "stitch/photo_calibration.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

bool allocate_map(std::unique_ptr<LensMap>& map) {
  if (!map) map.reset(new (std::nothrow) LensMap);
  return map != nullptr;
}

CarrierKind own_carrier(bool photo) { return photo ? CarrierKind::kJpeg : CarrierKind::kMp4; }

}  // namespace

bool PanoramaSourceRecord::is_camera_file() const {
  return camera_type == kCameraSingleLens || camera_type == kCameraDualLens;
}

bool PanoramaSourceRecord::maps_ready() const {
  return is_camera_file() && map_a != nullptr && lens_maps_built(maps_result);
}

bool read_panorama_source(const char* path, bool photo, const SourceFacts& facts,
                          PanoramaSourceRecord& record) {
  record.photo = photo;
  record.facts = facts;
  record.calibration = CameraCalibration{};
  // Set before any early return, since a reused record may still hold the maps of an earlier file.
  record.maps_result = kErrUnknownCameraType;
  record.photo_calibration_result = kErrNoCalibration;

  CalibrationReading reading;
  read_calibration_block(path, CarrierKind::kMp4ThenJpeg, reading);
  record.camera_type = camera_type_of(reading);
  // A photo goes on even when its type is no camera's, because the photo job's code has yet to be
  // worked out.
  if (!record.is_camera_file() && !photo) return true;

  // The maps and the photo job read the block from the file's own carrier:
  // the one just read, unless the type came from the other one (a photo
  // with an MP4 box).
  if (!reading.payload_found || reading.found_in != own_carrier(photo))
    read_calibration_block(path, own_carrier(photo), reading);
  if (photo) {
    PhotoCalibration checked;
    record.photo_calibration_result = photo_calibration_of(reading, checked);
  }
  if (!record.is_camera_file()) return true;
  // After a second read this may not be the block that gave the type; unless it decoded, the
  // calibration keeps its defaults.
  if (reading.status == CalibrationDecodeStatus::kOk)
    read_lens_calibration(reading.block.table, record.calibration);
  if (!allocate_map(record.map_a) || !allocate_map(record.map_b)) return false;
  record.maps_result =
      build_lens_maps_from_reading(reading, photo, record.camera_type, facts.width, facts.height,
                                   record.map_a.get(), record.map_b.get());
  return true;
}

bool read_camera_calibration(const char* path, CarrierKind carrier,
                             CameraCalibration& calibration) {
  CalibrationReading reading;
  read_calibration_block(path, carrier, reading);
  // The status is tested first, so the table of an undecoded block is never looked at.
  return reading.status == CalibrationDecodeStatus::kOk &&
         read_lens_calibration(reading.block.table, calibration);
}

}  // namespace stitch
