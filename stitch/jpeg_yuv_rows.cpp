/*
 * Brings decoded scanlines of every supported colour layout to one interleaved Y, Cb, Cr form,
 * then splits that form into planar 4:2:0 rows. scanline_to_ycc runs first, so average_chroma_pair
 * and copy_luma need to handle only three-byte pixels. The arithmetic is all integer, and the
 * caller supplies the buffers.
 */
#include "stitch/jpeg_yuv_rows.h"

namespace stitch {

namespace {

// libjpeg's own RGB to YCbCr coefficients, 16-bit fixed point.
constexpr int kFixedShift = 16;
constexpr int kFixedHalf = 1 << (kFixedShift - 1);
constexpr int kChromaOffset = 128 << kFixedShift;

std::uint8_t to_sample(int fixed) { return static_cast<std::uint8_t>(fixed >> kFixedShift); }

void rgb_to_ycc(int r, int g, int b, std::uint8_t* ycc) {
  // The three weights add up to 65536, so white gives exactly 255 and no clamp is needed.
  ycc[0] = to_sample(19595 * r + 38470 * g + 7471 * b + kFixedHalf);
  // The weights add up to 0, so greys land on 128. The - 1 keeps the extreme in range: pure blue
  // would otherwise reach 256 << 16, which wraps to 0 in a byte, and with it gives 255.
  ycc[1] = to_sample(-11059 * r - 21709 * g + 32768 * b + kChromaOffset + kFixedHalf - 1);
  ycc[2] = to_sample(32768 * r - 27439 * g - 5329 * b + kChromaOffset + kFixedHalf - 1);
}

// Ink coverage of a stored sample times the black channel, as light.
int light(int ink, int black) { return (ink * black + 127) / 255; }

void cmyk_to_ycc(const std::uint8_t* cmyk, bool inverted, std::uint8_t* ycc) {
  int c = cmyk[0];
  int m = cmyk[1];
  int y = cmyk[2];
  int k = cmyk[3];
  // After this step 255 means no ink in both layouts, so light can multiply colour by black.
  // Stored C = 0 and K = 55 become 255 and 200, which gives a red of 200.
  if (!inverted) {
    c = 255 - c;
    m = 255 - m;
    y = 255 - y;
    k = 255 - k;
  }
  rgb_to_ycc(light(c, k), light(m, k), light(y, k), ycc);
}

}  // namespace

int scanline_components(ScanlineColour colour) {
  switch (colour) {
    case ScanlineColour::kGray:
      return 1;
    case ScanlineColour::kCmyk:
    case ScanlineColour::kInvertedCmyk:
      return 4;
    case ScanlineColour::kYCbCr:
    case ScanlineColour::kRgb:
      break;
  }
  return 3;
}

void scanline_to_ycc(const std::uint8_t* scanline, ScanlineColour colour, int width,
                     std::uint8_t* ycc) {
  const int components = scanline_components(colour);
  for (int x = 0; x < width; ++x, scanline += components, ycc += 3) {
    switch (colour) {
      case ScanlineColour::kYCbCr:
        ycc[0] = scanline[0];
        ycc[1] = scanline[1];
        ycc[2] = scanline[2];
        break;
      case ScanlineColour::kGray:
        ycc[0] = scanline[0];
        // 128 is the zero point of Cb and Cr, so the pixel stays neutral.
        ycc[1] = 128;
        ycc[2] = 128;
        break;
      case ScanlineColour::kRgb:
        rgb_to_ycc(scanline[0], scanline[1], scanline[2], ycc);
        break;
      case ScanlineColour::kCmyk:
      case ScanlineColour::kInvertedCmyk:
        cmyk_to_ycc(scanline, colour == ScanlineColour::kInvertedCmyk, ycc);
        break;
    }
  }
}

void average_chroma_pair(const std::uint8_t* ycc_top, const std::uint8_t* ycc_bottom, int width,
                         std::uint8_t* u, std::uint8_t* v) {
  const int rows = ycc_bottom != nullptr ? 2 : 1;
  for (int x = 0; x < width; x += 2) {
    // With an odd width the last block is one column wide: width 5 writes three samples to each of
    // u and v, the third from column 4 alone.
    const int columns = x + 1 < width ? 2 : 1;
    // count is 1, 2 or 4; adding half of it before dividing rounds to nearest, so a sum of 10 over
    // 4 samples gives 3.
    const int count = rows * columns;
    int sum_u = 0;
    int sum_v = 0;
    for (int row = 0; row < rows; ++row) {
      const std::uint8_t* pixel = (row == 0 ? ycc_top : ycc_bottom) + 3 * x;
      for (int column = 0; column < columns; ++column, pixel += 3) {
        sum_u += pixel[1];
        sum_v += pixel[2];
      }
    }
    *u++ = static_cast<std::uint8_t>((sum_u + count / 2) / count);
    *v++ = static_cast<std::uint8_t>((sum_v + count / 2) / count);
  }
}

void copy_luma(const std::uint8_t* ycc, int width, std::uint8_t* y) {
  // Writes width samples for one row, so it is needed once per image row, while
  // average_chroma_pair covers two rows at a time.
  for (int x = 0; x < width; ++x, ycc += 3) y[x] = ycc[0];
}

}  // namespace stitch
