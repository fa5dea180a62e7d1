#pragma once
#include <cstddef>
#include <cstdint>

// Planar YUV 4:2:0 images as the photo stitchers read and write them: a
// luma plane of width x height bytes and U and V planes of
// ceil(width / 2) x ceil(height / 2) bytes, each with its own row stride
// (an odd last row or column has a chroma sample of its own, as JPEG
// decoders deliver it).
namespace stitch {

template <typename Byte>
struct Yuv420Planes {
  Byte* y;
  Byte* u;
  Byte* v;
  std::ptrdiff_t y_stride;
  std::ptrdiff_t u_stride;
  std::ptrdiff_t v_stride;
};

using Yuv420View = Yuv420Planes<const std::uint8_t>;
using Yuv420Target = Yuv420Planes<std::uint8_t>;

// Bytes of a packed image: the three planes back to back, rows without
// padding (the layout of the JPEG codec's decode buffer).
// Chroma samples along a side of luma_side pixels.
constexpr int yuv420_chroma_side(int luma_side) { return luma_side / 2 + (luma_side & 1); }

constexpr std::size_t yuv420_size(int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const auto chroma = static_cast<std::size_t>(yuv420_chroma_side(width)) *
                      static_cast<std::size_t>(yuv420_chroma_side(height));
  return w * h + 2 * chroma;
}

// The planes of a packed image of yuv420_size(width, height) bytes.
template <typename Byte>
constexpr Yuv420Planes<Byte> packed_yuv420(Byte* buffer, int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const auto chroma_columns = static_cast<std::size_t>(yuv420_chroma_side(width));
  const std::size_t chroma = chroma_columns * static_cast<std::size_t>(yuv420_chroma_side(height));
  return {buffer,
          buffer + w * h,
          buffer + w * h + chroma,
          static_cast<std::ptrdiff_t>(w),
          static_cast<std::ptrdiff_t>(chroma_columns),
          static_cast<std::ptrdiff_t>(chroma_columns)};
}

}  // namespace stitch
