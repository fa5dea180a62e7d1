/*
 * Converts lens calibrations between structs and fixed-layout byte records in which each field is
 * a little-endian 32-bit word at a fixed offset. Readers and writers mirror each other, so an
 * offset changed on one side must change on the other. Records come as bare pointers without a
 * length, so the caller must supply the full record size.
 */
#include "stitch/lens_calibration.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "stitch/calibration.h"

namespace stitch {
namespace {

std::uint32_t read_le32(const std::uint8_t* bytes) {
  // Building the word byte by byte works at any alignment and on any host byte order. Each byte is
  // widened before its shift, since a promoted signed int could overflow at << 24. Bytes 00 00 80
  // 3F give 0x3F800000.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

float read_float(const std::uint8_t* record, std::size_t offset) {
  // Reuses the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, not
  // 1065353216.
  return std::bit_cast<float>(read_le32(record + offset));
}

std::int32_t read_int(const std::uint8_t* record, std::size_t offset) {
  return std::bit_cast<std::int32_t>(read_le32(record + offset));
}

void read_seam_set(const std::uint8_t* record, std::size_t offset, SeamControlEntry* entries) {
  for (int i = 0; i < kMaxSeamEntries; ++i) {
    // Entries are 16 bytes apart, so entry 2 of the set at 52 starts at 84. Every slot is read,
    // whatever the record's seam count.
    const std::size_t at = offset + static_cast<std::size_t>(i) * 16;
    entries[i] = {read_float(record, at), read_float(record, at + 4), read_float(record, at + 8),
                  read_float(record, at + 12)};
  }
}

void write_le32(std::uint32_t value, std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void write_float(float value, std::uint8_t* record, std::size_t offset) {
  write_le32(std::bit_cast<std::uint32_t>(value), record + offset);
}

void write_int(std::int32_t value, std::uint8_t* record, std::size_t offset) {
  write_le32(std::bit_cast<std::uint32_t>(value), record + offset);
}

void write_seam_set(const SeamControlEntry* entries, std::uint8_t* record, std::size_t offset) {
  for (int i = 0; i < kMaxSeamEntries; ++i) {
    const std::size_t at = offset + static_cast<std::size_t>(i) * 16;
    write_float(entries[i].x0, record, at);
    write_float(entries[i].y0, record, at + 4);
    write_float(entries[i].x1, record, at + 8);
    write_float(entries[i].y1, record, at + 12);
  }
}

}  // namespace

SingleLensCalibration read_single_lens_calibration(const std::uint8_t* record) {
  // The values are matched by position, so the struct must declare its members in the order the
  // writer stores them: centre_x, centre_y, radius.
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
  // The sets start 800 bytes apart, room for 50 entries of 16 bytes; a larger kMaxSeamEntries
  // would make them overlap.
  read_seam_set(record, 852, calibration.seam_b);
  return calibration;
}

void write_single_lens_calibration(const SingleLensCalibration& calibration, std::uint8_t* record) {
  // Clearing comes first so that bytes no field covers, such as the first 16, are zero instead of
  // leftovers from the caller's buffer.
  std::fill_n(record, kSingleLensCalibrationSize, std::uint8_t{0});
  write_float(calibration.centre_x, record, 16);
  write_float(calibration.centre_y, record, 20);
  write_float(calibration.radius, record, 24);
}

void write_dual_lens_calibration(const DualLensCalibration& calibration, std::uint8_t* record) {
  // Bytes 0 to 11 belong to no field and stay zero, so reading a record and writing it back does
  // not preserve them.
  std::fill_n(record, kDualLensCalibrationSize, std::uint8_t{0});
  write_float(calibration.field_of_view, record, 12);
  write_int(calibration.curve_selector, record, 16);
  write_float(calibration.lens1_centre_x, record, 20);
  write_float(calibration.lens1_centre_y, record, 24);
  write_float(calibration.lens1_radius, record, 28);
  write_float(calibration.lens2_centre_x, record, 32);
  write_float(calibration.lens2_centre_y, record, 36);
  write_float(calibration.lens2_radius, record, 40);
  write_float(calibration.radial_scale_base, record, 44);
  write_int(calibration.seam_count, record, 48);
  write_seam_set(calibration.seam_a, record, 52);
  write_seam_set(calibration.seam_b, record, 852);
}

}  // namespace stitch
