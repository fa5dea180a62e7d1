/*
 * Decodes lens calibration records from fixed byte offsets into plain structs. Every field is
 * assembled by read_le32 from single bytes, so the result depends neither on the host's byte order
 * nor on the record's alignment.
 */
#include "stitch/lens_calibration.h"

#include <bit>
#include <cstddef>

namespace stitch {
namespace {

std::uint32_t read_le32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift, since a promoted int would have its sign bit reached by
  // << 24.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

float read_float(const std::uint8_t* record, std::size_t offset) {
  // Reinterprets the bits rather than converting the number: 0x3F800000 becomes 1.0, not
  // 1065353216.0.
  return std::bit_cast<float>(read_le32(record + offset));
}

std::int32_t read_int(const std::uint8_t* record, std::size_t offset) {
  return std::bit_cast<std::int32_t>(read_le32(record + offset));
}

void read_seam_set(const std::uint8_t* record, std::size_t offset, SeamControlEntry* entries) {
  // Reads the full set whatever seam_count says; entries are 16 bytes apart, so entry 2 of seam_a
  // starts at 52 + 32 = 84.
  for (int i = 0; i < kMaxSeamEntries; ++i) {
    const std::size_t at = offset + static_cast<std::size_t>(i) * 16;
    entries[i] = {read_float(record, at), read_float(record, at + 4), read_float(record, at + 8),
                  read_float(record, at + 12)};
  }
}

}  // namespace

SingleLensCalibration read_single_lens_calibration(const std::uint8_t* record) {
  return {read_float(record, 16), read_float(record, 20), read_float(record, 24)};
}

DualLensCalibration read_dual_lens_calibration(const std::uint8_t* record) {
  DualLensCalibration calibration{};
  calibration.field_of_view = read_float(record, 12);
  calibration.curve_selector = read_int(record, 16);
  calibration.lens1_centre_x = read_float(record, 20);
  calibration.lens1_centre_y = read_float(record, 24);
  calibration.lens1_radius = read_float(record, 28);
  calibration.lens2_centre_x = read_float(record, 32);
  calibration.lens2_centre_y = read_float(record, 36);
  calibration.lens2_radius = read_float(record, 40);
  calibration.radial_scale_base = read_float(record, 44);
  calibration.seam_count = read_int(record, 48);
  read_seam_set(record, 52, calibration.seam_a);
  // seam_a takes 50 x 16 = 800 bytes from 52, so seam_b starts at 852 and ends at 1652.
  read_seam_set(record, 852, calibration.seam_b);
  return calibration;
}

}  // namespace stitch
