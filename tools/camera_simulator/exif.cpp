/*
 * Serialises camera metadata into the body of an Exif segment: a six-byte prefix, then a
 * little-endian TIFF structure with a main directory and an Exif directory behind it. Small
 * helpers turn each field into an Entry holding its encoded bytes, and write_ifd() lays a list of
 * entries out. The main directory must state where the Exif directory starts before either is
 * written, so ifd_size() predicts the length that write_ifd() will produce, and the two must
 * follow the same layout rules.
 */
#include "exif.h"

#include <cstddef>

namespace camera_sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum TiffType : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

// The count is in items, not bytes: one rational has count 1 but 8 bytes of value. Whether a value
// fits inside the table is therefore decided from value.size().
struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  Bytes value;  // little-endian, count items of the type
};

void put_u16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The terminating zero is part of the value and its count, so a three-letter text has count 4 and
// still fits inside the entry.
Entry ascii(std::uint16_t tag, const std::string& text) {
  Bytes value(text.begin(), text.end());
  value.push_back(0);
  return {tag, kAscii, static_cast<std::uint32_t>(value.size()), value};
}

Entry short_value(std::uint16_t tag, std::uint32_t number) {
  Bytes value;
  put_u16(value, number);
  return {tag, kShort, 1, value};
}

Entry long_value(std::uint16_t tag, std::uint32_t number) {
  Bytes value;
  put_u32(value, number);
  return {tag, kLong, 1, value};
}

Entry rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
  Bytes value;
  put_u32(value, numerator);
  put_u32(value, denominator);
  return {tag, kRational, 1, value};
}

Entry undefined(std::uint16_t tag, const Bytes& bytes) {
  return {tag, kUndefined, static_cast<std::uint32_t>(bytes.size()), bytes};
}

// The bytes an IFD at offset takes: entry table, next-IFD link (none), then
// the values longer than four bytes, each at an even offset.
std::size_t ifd_size(const std::vector<Entry>& entries) {
  // Two bytes of entry count, 12 per entry and 4 for the link. A five-byte value adds 6, the same
  // rounding that write_ifd() gets by padding.
  std::size_t size = 2 + 12 * entries.size() + 4;
  for (const Entry& entry : entries)
    if (entry.value.size() > 4) size += (entry.value.size() + 1) & ~std::size_t{1};
  return size;
}

void write_ifd(Bytes& tiff, const std::vector<Entry>& entries) {
  // Offsets are taken from the buffer's size, so the buffer must begin at the TIFF header. For the
  // ten-entry main directory at offset 8, the long values start at 8 + 2 + 120 + 4 = 134.
  const std::size_t start = tiff.size();
  std::size_t data_offset = start + 2 + 12 * entries.size() + 4;
  Bytes data;
  put_u16(tiff, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& entry : entries) {
    put_u16(tiff, entry.tag);
    put_u16(tiff, entry.type);
    put_u32(tiff, entry.count);
    if (entry.value.size() <= 4) {
      Bytes inline_value = entry.value;
      // Short values sit at the front of the four-byte field with zeros after them: the short 1
      // becomes 01 00 00 00.
      inline_value.resize(4, 0);
      tiff.insert(tiff.end(), inline_value.begin(), inline_value.end());
    } else {
      put_u32(tiff, static_cast<std::uint32_t>(data_offset + data.size()));
      data.insert(data.end(), entry.value.begin(), entry.value.end());
      // The padding byte keeps the next value's offset even and is not included in the entry's
      // count.
      if (data.size() % 2 != 0) data.push_back(0);
    }
  }
  put_u32(tiff, 0);
  tiff.insert(tiff.end(), data.begin(), data.end());
}

}  // namespace

std::vector<std::uint8_t> exif_segment_body(const ExifFields& fields) {
  const auto width = static_cast<std::uint32_t>(fields.width);
  const auto height = static_cast<std::uint32_t>(fields.height);
  const std::vector<Entry> exif_ifd = {
      undefined(0x9000, Bytes{'0', '2', '3', '2'}),          // ExifVersion
      ascii(0x9003, fields.date_time),                       // DateTimeOriginal
      undefined(0x9101, Bytes{1, 2, 3, 0}),                  // ComponentsConfiguration
      undefined(0x927C, fields.maker_note),                  // MakerNote
      undefined(0xA000, Bytes{'0', '1', '0', '0'}),          // FlashpixVersion
      short_value(0xA001, 1),                                // ColorSpace: sRGB
      long_value(0xA002, width),                             // PixelXDimension
      long_value(0xA003, height),                            // PixelYDimension
  };
  // TIFF wants entries in ascending tag order, and write_ifd() keeps the order given, so a new
  // field has to go in its sorted place.
  std::vector<Entry> ifd0 = {
      ascii(0x010F, fields.make),       // Make
      ascii(0x0110, fields.model),      // Model
      short_value(0x0112, 1),           // Orientation
      rational(0x011A, 72, 1),          // XResolution
      rational(0x011B, 72, 1),          // YResolution
      short_value(0x0128, 2),           // ResolutionUnit: inches
      ascii(0x0131, fields.software),   // Software
      ascii(0x0132, fields.date_time),  // DateTime
      short_value(0x0213, 1),           // YCbCrPositioning: centred
      long_value(0x8769, 0),            // ExifIFD, set below
  };
  const std::size_t exif_ifd_offset = 8 + ifd_size(ifd0);
  // Relies on the pointer being the last entry. Replacing one four-byte value with another leaves
  // the directory's size, and so the offset just computed, unchanged.
  ifd0.back() = long_value(0x8769, static_cast<std::uint32_t>(exif_ifd_offset));

  Bytes body = {'E', 'x', 'i', 'f', 0, 0};
  // The letters II declare little-endian order, matching put_u16() and put_u32().
  Bytes tiff = {'I', 'I', 42, 0};
  put_u32(tiff, 8);
  write_ifd(tiff, ifd0);
  // Must directly follow the main directory, because the stored offset assumes nothing lies
  // between them.
  write_ifd(tiff, exif_ifd);
  // The TIFF part is built in its own buffer because its offsets count from the II header, not
  // from the prefix.
  body.insert(body.end(), tiff.begin(), tiff.end());
  return body;
}

}  // namespace camera_sim
