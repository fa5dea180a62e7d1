#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "stitch/yuv_planes.h"

// Planar YUV 4:2:0 images for the photo stitching tests.
namespace stitch::test {

struct Yuv420Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;

  Yuv420Image() = default;
  // Fills the whole buffer with chroma, then overwrites the luma part. In a 4 x 2 image luma takes
  // bytes 0 to 7, U bytes 8 and 9, V bytes 10 and 11.
  Yuv420Image(int w, int h, std::uint8_t luma = 0, std::uint8_t chroma = 128)
      : width(w), height(h), bytes(yuv420_size(w, h), chroma) {
    std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(luma_size()), luma);
  }

  std::size_t luma_size() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  std::size_t chroma_size() const {
    return static_cast<std::size_t>(chroma_width()) * static_cast<std::size_t>(chroma_height());
  }
  // Rounded up, as yuv420_size lays the planes out.
  int chroma_width() const { return yuv420_chroma_side(width); }
  int chroma_height() const { return yuv420_chroma_side(height); }

  std::uint8_t* y() { return bytes.data(); }
  std::uint8_t* u() { return bytes.data() + luma_size(); }
  std::uint8_t* v() { return bytes.data() + luma_size() + chroma_size(); }
  const std::uint8_t* y() const { return bytes.data(); }
  const std::uint8_t* u() const { return bytes.data() + luma_size(); }
  const std::uint8_t* v() const { return bytes.data() + luma_size() + chroma_size(); }

  // Bounds-checked access for the reference code: a read outside the plane
  // is a fault of the code under test, not a black pixel.
  std::uint8_t& luma(int row, int column) {
    check(row, column, width, height);
    return y()[static_cast<std::size_t>(row) * width + column];
  }
  std::uint8_t luma(int row, int column) const {
    check(row, column, width, height);
    return y()[static_cast<std::size_t>(row) * width + column];
  }
  std::uint8_t& chroma_u(int row, int column) {
    check(row, column, chroma_width(), chroma_height());
    return u()[static_cast<std::size_t>(row) * chroma_width() + column];
  }
  std::uint8_t chroma_u(int row, int column) const {
    check(row, column, chroma_width(), chroma_height());
    return u()[static_cast<std::size_t>(row) * chroma_width() + column];
  }
  std::uint8_t& chroma_v(int row, int column) {
    check(row, column, chroma_width(), chroma_height());
    return v()[static_cast<std::size_t>(row) * chroma_width() + column];
  }
  std::uint8_t chroma_v(int row, int column) const {
    check(row, column, chroma_width(), chroma_height());
    return v()[static_cast<std::size_t>(row) * chroma_width() + column];
  }

 private:
  // The limits come as columns then rows, the reverse of the position's row then column; swapped
  // limits would go unnoticed on a square plane.
  static void check(int row, int column, int columns, int rows) {
    if (row < 0 || row >= rows || column < 0 || column >= columns)
      throw std::out_of_range("pixel outside the plane");
  }
};

// Content with the structure of a photo: smooth shading, a few soft
// features and a little grain, different in each lens half. `grain` is the
// noise amplitude in levels.
inline Yuv420Image smooth_photo(int width, int height, unsigned seed, int grain = 2) {
  Yuv420Image image(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-grain, grain);
  const double w = width;
  const double h = height;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const double x = c / w;
      const double y = r / h;
      const double value = 110 + 60 * std::sin(7.0 * x + 3.0 * y) + 40 * std::cos(11.0 * y - 5.0 * x) +
                           20 * std::sin(23.0 * x * y);
      // The shading alone spans at most -10 to 230, so without the clamp a negative sum would wrap
      // to a bright byte.
      image.luma(r, c) = static_cast<std::uint8_t>(std::clamp(static_cast<int>(value) + noise(random), 0, 255));
    }
  }
  for (int r = 0; r < image.chroma_height(); ++r) {
    for (int c = 0; c < image.chroma_width(); ++c) {
      const double x = c / (w / 2);
      const double y = r / (h / 2);
      // 128 plus or minus 50 stays within 78 to 178, so chroma needs no clamp.
      image.chroma_u(r, c) = static_cast<std::uint8_t>(128 + 50 * std::sin(5.0 * x - 2.0 * y));
      image.chroma_v(r, c) = static_cast<std::uint8_t>(128 + 50 * std::cos(4.0 * y + 3.0 * x));
    }
  }
  return image;
}

// Independent noise in every pixel: the worst case for a small position
// error.
inline Yuv420Image noise_photo(int width, int height, unsigned seed) {
  Yuv420Image image(width, height);
  std::mt19937 random(seed);
  // Draws int because the standard does not allow uniform_int_distribution over an 8-bit type.
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& value : image.bytes) value = static_cast<std::uint8_t>(byte(random));
  return image;
}

}  // namespace stitch::test
