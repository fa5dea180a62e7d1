#pragma once
// Still images for the renderer: decoded into 24-bit BGR rows, top row
// first, each row padded to a multiple of 4 bytes (GL's default unpack
// alignment).
#include <cstdint>
#include <string>
#include <vector>

struct BgrImage {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row, a multiple of 4
  std::vector<std::uint8_t> pixels;
};

// The pixels as stored, whatever orientation the file's Exif data names.
// False when the file cannot be decoded.
bool DecodeBgrImage(const std::string& utf8Path, BgrImage* image);
