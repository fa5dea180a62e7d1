#include "stitch/calibration_reader.h"

namespace stitch {

int get_camera_type(const char* path) {
  CalibrationReading reading;
  read_calibration_block(path, CarrierKind::kMp4ThenJpeg, reading);
  return camera_type_of(reading);
}

}  // namespace stitch
