#include "stitch/jpeg_xmp.h"

#include <cstring>

#include "stitch/byte_source.h"

namespace stitch {

namespace {

constexpr std::uint32_t kStartOfImage = 0xFFD8;
constexpr std::uint32_t kApp1 = 0xFFE1;
constexpr std::uint32_t kStartOfScan = 0xFFDA;
constexpr std::uint32_t kEndOfImage = 0xFFD9;
// The XMP identifier, its terminating zero included.
constexpr char kXmpIdentifier[] = "http://ns.adobe.com/xap/1.0/";
constexpr std::size_t kXmpIdentifierBytes = sizeof kXmpIdentifier;
// Segment headers are walked one by one up to the image data; real photos
// have a handful, so a file of countless empty segments is not walked on.
constexpr int kMaxSegments = 4096;

// Markers without a length field: TEM and RST0..RST7.
bool is_standalone(std::uint32_t marker) {
  return marker == 0xFF01 || (marker >= 0xFFD0 && marker <= 0xFFD7);
}

bool has_xmp_identifier(const ByteSource& source, std::uint64_t data, std::uint32_t length) {
  char identifier[kXmpIdentifierBytes];
  return length >= kXmpIdentifierBytes && source.read_at(data, identifier, kXmpIdentifierBytes) &&
         std::memcmp(identifier, kXmpIdentifier, kXmpIdentifierBytes) == 0;
}

std::optional<std::string> read_packet(const ByteSource& source) {
  std::uint32_t marker = 0;
  if (!source.ok() || !source.read_be16(0, marker) || marker != kStartOfImage) return std::nullopt;
  std::uint64_t offset = 2;
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    if (!source.read_be16(offset, marker) || (marker >> 8) != 0xFF) return std::nullopt;
    if (marker == 0xFFFF) {  // fill byte before a marker
      ++offset;
      continue;
    }
    offset += 2;
    if (is_standalone(marker)) continue;
    if (marker == kStartOfScan || marker == kEndOfImage) return std::nullopt;
    std::uint32_t length = 0;
    if (!source.read_be16(offset, length) || length < 2) return std::nullopt;
    const std::uint64_t data = offset + 2;
    const std::uint32_t data_length = length - 2;
    if (marker == kApp1 && has_xmp_identifier(source, data, data_length)) {
      std::string packet(data_length - kXmpIdentifierBytes, '\0');
      if (!source.read_at(data + kXmpIdentifierBytes, packet.data(), packet.size()))
        return std::nullopt;
      return packet;
    }
    offset = data + data_length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_jpeg_xmp_packet(const char* path) {
  const ByteSource source(path);
  return read_packet(source);
}

std::optional<std::string> read_jpeg_xmp_packet_from_memory(const std::uint8_t* data,
                                                            std::size_t size) {
  const ByteSource source(data, size);
  return read_packet(source);
}

}  // namespace stitch
