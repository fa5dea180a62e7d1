#pragma once
// A planar frame's Cb and Cr planes woven into one two-channel plane (Cb,
// Cr, Cb, Cr, ...), so the shader reads both with one texture fetch: on a
// software rasteriser each fetch costs about as much as the colour
// conversion itself.
#include <cstdint>

namespace render {

// width x height samples of each plane, rows rowPixels apart; out holds
// width x height pairs, rows packed.
void InterleaveChroma(const std::uint8_t* cb, const std::uint8_t* cr, int rowPixels, int width,
                      int height, std::uint8_t* out);

}  // namespace render
