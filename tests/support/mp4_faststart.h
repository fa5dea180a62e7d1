#pragma once
// Rewrites an MP4 whose moov box follows its media data into the
// "faststart" order (moov first), as editors and web tools write it, with
// every chunk offset moved along. Unlike a remux it keeps every box of the
// moov, the camera's calibration in udta among them.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace mp4_detail {

inline std::uint32_t be32(const std::string& bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes.at(at))} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes.at(at + 1))} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes.at(at + 2))} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes.at(at + 3))};
}

inline void put_be32(std::string& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// Adds shift to the offsets of every stco below the box at [start, end);
// co64 is refused (the test files are small).
inline void shift_chunk_offsets(std::string& moov, std::size_t start, std::size_t end,
                                std::uint32_t shift) {
  for (std::size_t at = start; at + 8 <= end;) {
    const std::uint32_t size = be32(moov, at);
    const std::string type = moov.substr(at + 4, 4);
    if (size < 8 || at + size > end) throw std::runtime_error("bad box in moov");
    if (type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
      shift_chunk_offsets(moov, at + 8, at + size, shift);
    } else if (type == "co64") {
      throw std::runtime_error("co64 not handled");
    } else if (type == "stco") {
      const std::uint32_t count = be32(moov, at + 12);
      for (std::uint32_t i = 0; i < count; ++i)
        put_be32(moov, at + 16 + 4 * i, be32(moov, at + 16 + 4 * i) + std::uint64_t{shift});
    }
    at += size;
  }
}

}  // namespace mp4_detail

// bytes: ftyp ... mdat ... moov (32-bit sizes); returns ftyp, moov, the rest.
inline std::string faststart(const std::string& bytes) {
  using namespace mp4_detail;
  std::size_t moov_at = std::string::npos;
  std::size_t first_at = std::string::npos;  // the first box after ftyp
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    const std::uint32_t size = be32(bytes, at);
    if (size < 8) throw std::runtime_error("unexpected box size");
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "moov") moov_at = at;
    if (type != "ftyp" && first_at == std::string::npos) first_at = at;
    at += size;
  }
  if (moov_at == std::string::npos || first_at == std::string::npos || moov_at < first_at)
    throw std::runtime_error("no moov after the media data");
  std::string moov = bytes.substr(moov_at, be32(bytes, moov_at));
  shift_chunk_offsets(moov, 8, moov.size(), static_cast<std::uint32_t>(moov.size()));
  return bytes.substr(0, first_at) + moov + bytes.substr(first_at, moov_at - first_at) +
         bytes.substr(moov_at + moov.size());
}

}  // namespace testing_support
