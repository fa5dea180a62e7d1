/*
 * Walks the opening bytes of a JPEG, big-endian word by word, until it reaches the Exif APP1
 * segment, and leaves the copying of its payload to read_payload. Both entry points wrap their
 * input in a ByteSource and share one routine. That routine clears the output first and, on
 * failure, replaces it with a null, -1 buffer, so a failed read differs from an empty payload.
 */
#include "stitch/byte_source.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {

namespace {

constexpr std::uint32_t kStartOfImage = 0xFFD8;
constexpr std::uint32_t kApp0 = 0xFFE0;
constexpr std::uint32_t kApp1 = 0xFFE1;
constexpr std::uint32_t kExifWord = 0x45786966;  // "Exif"
// Segment length field plus the "Exif" word.
constexpr std::uint32_t kExifHeaderBytes = 6;

// Camera photos put their Exif segment first or right after one APP0; any
// other layout is not a camera photo.
int read_exif_segment(const ByteSource& source, ByteBuffer& payload) {
  std::uint64_t offset = 0;
  std::uint32_t value = 0;
  if (!source.read_be16(offset, value)) return kReadErrShort;
  if (value != kStartOfImage) return kReadErrFormat;
  offset += 2;
  std::uint32_t marker = 0;
  if (!source.read_be16(offset, marker)) return kReadErrShort;
  offset += 2;
  if (marker == kApp0) {
    std::uint32_t length = 0;
    if (!source.read_be16(offset, length)) return kReadErrShort;
    if (length <= 2) return kReadErrFormat;
    // The length counts its own two bytes and offset still points at it: length 16 at offset 4
    // puts the next marker at 20.
    offset += length;
    if (!source.read_be16(offset, marker)) return kReadErrShort;
    offset += 2;
  }
  if (marker != kApp1) return kReadErrFormat;
  std::uint32_t segment_length = 0;
  if (!source.read_be16(offset, segment_length)) return kReadErrShort;
  if (!source.read_be32(offset + 2, value)) return kReadErrShort;
  if (value != kExifWord || segment_length < kExifHeaderBytes) return kReadErrFormat;
  // offset still points at the length field, so 6 skips it and the word; segment_length 6 means an
  // empty payload.
  return read_payload(source, offset + kExifHeaderBytes, segment_length - kExifHeaderBytes,
                      payload);
}

int read_exif(const ByteSource& source, ByteBuffer& payload) {
  payload = ByteBuffer{};
  const int result = source.ok() ? read_exif_segment(source, payload) : kReadErrMissing;
  if (result != kReadOk) payload = ByteBuffer{nullptr, -1};
  return result;
}

}  // namespace

int read_jpeg_exif(const char* path, ByteBuffer& payload) {
  const ByteSource source(path);
  return read_exif(source, payload);
}

int read_jpeg_exif_from_memory(const std::uint8_t* data, std::size_t size, ByteBuffer& payload) {
  const ByteSource source(data, size);
  return read_exif(source, payload);
}

}  // namespace stitch
