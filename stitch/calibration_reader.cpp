#include "stitch/calibration_reader.h"

#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

bool read_payload(const char* path, CarrierKind carrier, ByteBuffer& payload,
                  CarrierKind& found_in) {
  auto found = [&payload](int result) { return result == kReadOk && payload.length > 0; };
  if (carrier != CarrierKind::kJpeg && found(read_mp4_user_data(path, payload))) {
    found_in = CarrierKind::kMp4;
    return true;
  }
  if (carrier != CarrierKind::kMp4 && found(read_jpeg_exif(path, payload))) {
    found_in = CarrierKind::kJpeg;
    return true;
  }
  return false;
}

}  // namespace

void read_calibration_block(const char* path, CarrierKind carrier, CalibrationReading& reading) {
  reading = CalibrationReading{};
  reading.path_given = path != nullptr;
  if (path == nullptr) return;
  ByteBuffer payload;
  reading.payload_found = read_payload(path, carrier, payload, reading.found_in);
  if (!reading.payload_found) return;
  reading.status = decode_calibration_block(payload, reading.block);
}

int camera_type_of(const CalibrationReading& reading) {
  switch (reading.status) {
    case CalibrationDecodeStatus::kOk:
      break;
    case CalibrationDecodeStatus::kDecryptionFailed:
      return kResultDecryptionFailed;
    case CalibrationDecodeStatus::kNoPayload:
    case CalibrationDecodeStatus::kNoMarker:
    case CalibrationDecodeStatus::kNoMemory:
    case CalibrationDecodeStatus::kEmptyText:
      return kErrNoCalibration;
  }
  std::int32_t camera_type = 0;
  return read_known_camera_type(reading.block.table, camera_type) ? camera_type
                                                                  : kErrUnknownCameraType;
}

bool read_known_camera_type(const CalibrationRecordTable& table, std::int32_t& camera_type) {
  return read_camera_type(table, camera_type) &&
         (camera_type == kCameraSingleLens || camera_type == kCameraDualLens);
}

const CalibrationRecord* find_fitting_lens_record(const CalibrationRecordTable& table,
                                                  std::int32_t camera_type) {
  const CalibrationRecord* lens = find_calibration_record(table, kTagLensCalibration);
  if (lens == nullptr) return nullptr;
  bool fits = false;
  if (camera_type == kCameraSingleLens) fits = lens->length == kSingleLensCalibrationSize;
  if (camera_type == kCameraDualLens)
    fits = lens->length == kDualLensCalibrationSize ||
           lens->length == kDualLensCalibrationPaddedSize;
  return fits ? lens : nullptr;
}

bool read_lens_calibration(const CalibrationRecordTable& table, CameraCalibration& calibration) {
  std::int32_t camera_type = 0;
  if (!read_known_camera_type(table, camera_type)) return false;
  const CalibrationRecord* lens = find_fitting_lens_record(table, camera_type);
  if (lens == nullptr) return false;
  calibration.camera_type = camera_type;
  if (camera_type == kCameraSingleLens)
    calibration.single = read_single_lens_calibration(lens->data);
  else
    calibration.dual = read_dual_lens_calibration(lens->data);
  return true;
}

}  // namespace stitch
