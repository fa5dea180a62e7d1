#pragma once
// What every MP4 box walk here shares: a box's four-character type as the
// big-endian word it is stored as, and the sizes of the box headers (size
// and type; with a 64-bit size after them when the 32-bit size is 1).
#include <cstdint>

namespace stitch {

constexpr std::uint32_t box_type(const char (&name)[5]) {
  return (std::uint32_t{static_cast<unsigned char>(name[0])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(name[1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(name[2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(name[3])};
}

inline constexpr std::uint64_t kBoxHeader = 8;
inline constexpr std::uint64_t kLargeBoxHeader = 16;

}  // namespace stitch
