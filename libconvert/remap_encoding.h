#pragma once
// How a remap table holds its reads, for the code that builds tables and
// the kernels that run them: a source position packs its column and row
// into one word, and bilinear weights are in 1/256 pixel.
#include <cstddef>
#include <cstdint>

namespace convert::remap_encoding {

inline constexpr int kWeightOne = 256;

// column | row << 16.
inline std::uint32_t pack(int low, int high) {
  return static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
}

// The byte offset of a packed position in a plane of rows stride apart.
inline std::ptrdiff_t offset_of(std::uint32_t at, std::ptrdiff_t stride) {
  return static_cast<std::ptrdiff_t>(at >> 16) * stride + (at & 0xFFFFu);
}

}  // namespace convert::remap_encoding
