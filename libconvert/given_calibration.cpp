#include "libconvert/given_calibration.h"

#include <cstdint>
#include <limits>

#include "stitch/calibration.h"

namespace convert {

stitch::CameraCalibration given_calibration(const convert_calibration& given) {
  stitch::CameraCalibration calibration;
  if (given.lens_record == nullptr || given.lens_record_length < 0 ||
      given.lens_record_length > std::numeric_limits<std::uint16_t>::max())
    return calibration;
  // The two records as a decrypted block holds them: the camera type as a
  // 32-bit little-endian value, the lens record as it is.
  const auto type = static_cast<std::uint32_t>(given.camera_type);
  const std::uint8_t type_bytes[4] = {
      static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
      static_cast<std::uint8_t>(type >> 16), static_cast<std::uint8_t>(type >> 24)};
  stitch::CalibrationRecordTable table{};
  table.records[0] = {stitch::kTagCameraType, 4, type_bytes};
  table.records[1] = {stitch::kTagLensCalibration,
                      static_cast<std::uint16_t>(given.lens_record_length), given.lens_record};
  table.count = table.stored = 2;
  if (!stitch::read_lens_calibration(table, calibration)) return stitch::CameraCalibration{};
  return calibration;
}

}  // namespace convert
