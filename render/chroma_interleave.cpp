/*
 * Weaves two planes of equal size into packed byte pairs, dropping the padding of the input rows.
 */
#include "render/chroma_interleave.h"

#include <cstddef>

namespace render {

void InterleaveChroma(const std::uint8_t* cb, const std::uint8_t* cr, int rowPixels, int width,
                      int height, std::uint8_t* out) {
  for (int row = 0; row < height; ++row) {
    const std::size_t in = static_cast<std::size_t>(row) * static_cast<std::size_t>(rowPixels);
    // The output stride is width pairs: with width 3 and rowPixels 32, row 1 is read from byte 32
    // and written from byte 6.
    std::uint8_t* pairs = out + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 2;
    const std::uint8_t* cbRow = cb + in;
    const std::uint8_t* crRow = cr + in;
    for (int x = 0; x < width; ++x) {
      pairs[2 * x] = cbRow[x];
      pairs[2 * x + 1] = crRow[x];
    }
  }
}

}  // namespace render
