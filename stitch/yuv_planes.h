#pragma once
#include <cstddef>
#include <cstdint>

// Planar YUV 4:2:0 images as the photo stitchers read and write them: a
// luma plane of width x height bytes and U and V planes of
// (width / 2) x (height / 2) bytes, each with its own row stride.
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
constexpr std::size_t yuv420_size(int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  return w * h + 2 * ((w / 2) * (h / 2));
}

// The planes of a packed image of yuv420_size(width, height) bytes.
template <typename Byte>
constexpr Yuv420Planes<Byte> packed_yuv420(Byte* buffer, int width, int height) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t chroma = (w / 2) * (h / 2);
  return {buffer,
          buffer + w * h,
          buffer + w * h + chroma,
          static_cast<std::ptrdiff_t>(w),
          static_cast<std::ptrdiff_t>(w / 2),
          static_cast<std::ptrdiff_t>(w / 2)};
}

}  // namespace stitch
