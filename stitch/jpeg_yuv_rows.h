#pragma once
// Internal to the JPEG decoder: decoded scanlines of any colour space turned
// into planar YUV 4:2:0 rows (full-range BT.601, as JFIF defines YCbCr).
#include <cstdint>

namespace stitch {

// How the decoder's scanlines are laid out.
enum class ScanlineColour {
  kYCbCr,         // Y, Cb, Cr per pixel
  kGray,          // one sample per pixel
  kRgb,           // R, G, B
  kCmyk,          // C, M, Y, K as stored by non-Adobe writers (0 = no ink)
  kInvertedCmyk,  // C, M, Y, K as Adobe writers store them (255 = no ink)
};

int scanline_components(ScanlineColour colour);

// Converts one scanline of width pixels to Y, Cb, Cr triplets.
void scanline_to_ycc(const std::uint8_t* scanline, ScanlineColour colour, int width,
                     std::uint8_t* ycc);

// One 4:2:0 row from one or two full-resolution YCbCr rows (second may be
// null at the bottom of an odd-height image): luma of the first row is not
// written here; each chroma sample is the rounded mean of its 2 x 2 block.
void average_chroma_pair(const std::uint8_t* ycc_top, const std::uint8_t* ycc_bottom, int width,
                         std::uint8_t* u, std::uint8_t* v);

// The luma samples of a YCbCr row.
void copy_luma(const std::uint8_t* ycc, int width, std::uint8_t* y);

}  // namespace stitch
