#include "stitch/still_image_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace stitch {
namespace {

// Enough for the BMP file header (14 bytes) and the fields of the picture
// header that are checked.
constexpr std::size_t kSignatureBytes = 30;
constexpr std::size_t kBmpFileHeaderBytes = 14;

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

bool IsJpegSignature(const unsigned char* bytes, std::size_t count) {
  return count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsKnownBmpHeaderSize(std::uint32_t size) {
  // OS/2 1.x core, Windows 3 info, its two Adobe extensions, OS/2 2.x, V4, V5.
  for (std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
    if (size == known) return true;
  return false;
}

bool IsBmpBitCount(std::uint32_t bits) {
  for (std::uint32_t known : {1u, 2u, 4u, 8u, 16u, 24u, 32u})
    if (bits == known) return true;
  return false;
}

// "BM" alone is any text that starts so; a BMP also names a picture header
// of a known size, pixel data that start after it inside the file, one
// plane, a pixel depth a BMP can have and a picture that is not empty.
bool IsBmpSignature(const unsigned char* bytes, std::size_t count, std::uint64_t fileSize) {
  if (count < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t pixelOffset = LittleEndian(bytes + 10, 4);
  const std::uint32_t headerSize = LittleEndian(bytes + 14, 4);
  if (!IsKnownBmpHeaderSize(headerSize)) return false;
  if (pixelOffset < kBmpFileHeaderBytes + headerSize || pixelOffset >= fileSize) return false;
  const unsigned char* header = bytes + kBmpFileHeaderBytes;
  if (headerSize == 12)  // 16-bit width, height, planes and depth
    return LittleEndian(header + 4, 2) != 0 && LittleEndian(header + 6, 2) != 0 &&
           LittleEndian(header + 8, 2) == 1 && IsBmpBitCount(LittleEndian(header + 10, 2));
  if (count < kSignatureBytes) return false;
  // 32-bit signed width and height (a negative height is a top-down picture).
  const auto width = static_cast<std::int32_t>(LittleEndian(header + 4, 4));
  const auto height = static_cast<std::int32_t>(LittleEndian(header + 8, 4));
  return width > 0 && height != 0 && LittleEndian(header + 12, 2) == 1 &&
         IsBmpBitCount(LittleEndian(header + 14, 2));
}

// The rule for a file whose bytes cannot be read: its last four characters
// are ".jpg" or ".bmp", ignoring case.
bool HasStillImageName(std::string_view path) {
  if (path.size() < 4) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  char ending[4];
  for (std::size_t i = 0; i < 4; ++i) ending[i] = lower(path[path.size() - 4 + i]);
  const std::string_view tail(ending, 4);
  return tail == ".jpg" || tail == ".bmp";
}

}  // namespace

bool IsStillImageFile(const std::string& path) {
  const platform::ReadOnlyFile file(path.c_str());
  if (!file.ok()) return HasStillImageName(path);
  unsigned char bytes[kSignatureBytes] = {};
  const std::size_t count =
      file.size() < kSignatureBytes ? static_cast<std::size_t>(file.size()) : kSignatureBytes;
  if (!file.ReadAt(0, bytes, count)) return HasStillImageName(path);
  return IsJpegSignature(bytes, count) || IsBmpSignature(bytes, count, file.size());
}

}  // namespace stitch
