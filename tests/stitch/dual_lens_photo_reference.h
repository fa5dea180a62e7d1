#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "stitch/dual_lens_photo_map.h"
#include "stitch/photo_test_images.h"

// The dual-lens photo stitcher step by step on whole images, as plainly as
// the algorithm reads: full-resolution maps, the frame split into two lens
// images, each remapped into a strip image, the strips blended into the
// panorama. Far too big and slow for the product (about 12 bytes per output
// pixel, and the exact map at every strip pixel); the tests hold the
// stitcher to its result.
namespace stitch::reference {

using test::Yuv420Image;

inline constexpr int kLumaBlendLimit = 48;
inline constexpr int kChromaBlendLimit = 24;

// Lens 1 gets the left half of every row, lens 2 the right half. The rows
// copied are counted from the width (source width / 2 luma rows), which is
// the source height of a 2:1 frame.
inline void split_dual_lens_frame(const Yuv420Image& source, Yuv420Image& lens1,
                                  Yuv420Image& lens2) {
  const int half = source.width / 2;
  lens1 = Yuv420Image(half, source.height);
  lens2 = Yuv420Image(half, source.height);
  for (int r = 0; r < source.width / 2; ++r) {
    for (int c = 0; c < half; ++c) {
      lens1.luma(r, c) = source.luma(r, c);
      lens2.luma(r, c) = source.luma(r, half + c);
    }
  }
  const int chroma_half = source.width / 4;
  for (int r = 0; r < source.width / 4; ++r) {
    for (int c = 0; c < chroma_half; ++c) {
      lens1.chroma_u(r, c) = source.chroma_u(r, c);
      lens1.chroma_v(r, c) = source.chroma_v(r, c);
      lens2.chroma_u(r, c) = source.chroma_u(r, chroma_half + c);
      lens2.chroma_v(r, c) = source.chroma_v(r, chroma_half + c);
    }
  }
}

inline std::uint8_t bilinear(const Yuv420Image& lens, float x, float y) {
  if (x < 0.0f || x > static_cast<float>(lens.width - 2) || y < 0.0f ||
      y > static_cast<float>(lens.height - 2))
    return 0;
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  const float fx = x - static_cast<float>(ix);
  const float fy = y - static_cast<float>(iy);
  const auto p = [&](int row, int column) { return static_cast<float>(lens.luma(row, column)); };
  const float value = fy * (fx * p(iy + 1, ix + 1) + (1.0f - fx) * p(iy + 1, ix)) +
                      (1.0f - fy) * (fx * p(iy, ix + 1) + (1.0f - fx) * p(iy, ix));
  return static_cast<std::uint8_t>(static_cast<int>(value + 0.5f));
}

// The strip in 2 x 2 blocks: bilinear luma for each pixel, one nearest
// chroma sample per block from its top-left map entry.
inline void remap_lens_image(const Yuv420Image& lens, const std::vector<MapPoint>& map,
                             int strip_columns, int strip_rows, Yuv420Image& strip) {
  strip = Yuv420Image(strip_columns, strip_rows);
  for (int k = 0; k < strip_rows; k += 2) {
    for (int j = 0; j < strip_columns; j += 2) {
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const MapPoint p = map.at(static_cast<std::size_t>(k + dy) * strip_columns + j + dx);
          strip.luma(k + dy, j + dx) = bilinear(lens, p.x, p.y);
        }
      }
      const MapPoint p = map.at(static_cast<std::size_t>(k) * strip_columns + j);
      const bool inside = p.x >= 0.0f && p.x <= static_cast<float>(lens.width - 2) &&
                          p.y >= 0.0f && p.y <= static_cast<float>(lens.height - 2);
      const int row = static_cast<int>(p.y) / 2;
      const int column = static_cast<int>(p.x) / 2;
      strip.chroma_u(k / 2, j / 2) = inside ? lens.chroma_u(row, column) : 128;
      strip.chroma_v(k / 2, j / 2) = inside ? lens.chroma_v(row, column) : 128;
    }
  }
}

inline int fade(int from, int to, int t, int width) {
  // from x (1 - t / B) + to x t / B + 0.5, truncated; in integers, exact.
  return (2 * (from * (width - t) + to * t) + width) / (2 * width);
}

// One plane of a strip (luma or a chroma plane), read with bounds checks.
struct StripPlane {
  const Yuv420Image* image;
  int plane;  // 0 luma, 1 U, 2 V
  int columns;
  int rows;
  int at(int row, int column) const {
    if (plane == 0) return image->luma(row, column);
    return plane == 1 ? image->chroma_u(row, column) : image->chroma_v(row, column);
  }
};

struct OutputPlane {
  Yuv420Image* image;
  int plane;
  std::uint8_t black;
  void set(int row, int column, int value) {
    const auto byte = static_cast<std::uint8_t>(value);
    if (plane == 0)
      image->luma(row, column) = byte;
    else if (plane == 1)
      image->chroma_u(row, column) = byte;
    else
      image->chroma_v(row, column) = byte;
  }
};

// Left to right: lens 2 from its centre column, a cross-fade into lens 1,
// lens 1, a cross-fade into lens 2, lens 2 up to its centre. Without an
// overlap (o <= 0) the strips meet at the same places without a fade, and a
// column that its strip does not reach is black.
inline void blend_side_by_side_plane(const StripPlane& s1, const StripPlane& s2, int limit,
                                     OutputPlane out) {
  const int hc = s1.columns;
  const int ir = s1.rows;
  const int o = hc - ir;
  const int b = std::min(limit, o);
  const int d = b > 0 ? b / 2 : 0;
  const auto read = [&](const StripPlane& s, int row, int column) {
    if (b <= 0 && (column < 0 || column >= hc)) return static_cast<int>(out.black);
    return s.at(row, column);
  };
  for (int r = 0; r < ir; ++r) {
    int c = 0;
    int j2 = hc / 2;
    for (int i = 0; i < ir / 2 - d; ++i) out.set(r, c++, read(s2, r, j2++));
    int j1 = o / 2 - d;
    for (int t = 0; t < 2 * d; ++t) out.set(r, c++, fade(read(s2, r, j2++), read(s1, r, j1++), t, b));
    for (int i = 0; i < ir - 2 * d; ++i) out.set(r, c++, read(s1, r, j1++));
    j2 = o / 2 - d;
    for (int t = 0; t < 2 * d; ++t) out.set(r, c++, fade(read(s1, r, j1++), read(s2, r, j2++), t, b));
    // ir / 2 - d pixels; one more when ir is odd, up to the right edge.
    while (c < 2 * ir) out.set(r, c++, read(s2, r, j2++));
  }
}

inline void blend_side_by_side(const Yuv420Image& strip1, const Yuv420Image& strip2,
                               Yuv420Image& output) {
  const int hc = strip1.width;
  const int ir = strip1.height;
  output = Yuv420Image(2 * ir, ir);
  blend_side_by_side_plane({&strip1, 0, hc, ir}, {&strip2, 0, hc, ir}, kLumaBlendLimit,
                           {&output, 0, 0});
  for (int plane = 1; plane <= 2; ++plane)
    blend_side_by_side_plane({&strip1, plane, hc / 2, ir / 2}, {&strip2, plane, hc / 2, ir / 2},
                             kChromaBlendLimit, {&output, plane, 128});
}

// Top strip from the top, a cross-fade of bt rows around the middle row,
// the bottom strip down to the last row. Without an overlap the strips meet
// at the middle row and rows they do not reach are black.
inline void blend_top_bottom_plane(const StripPlane& top, const StripPlane& bottom,
                                   int output_rows, int limit, OutputPlane out) {
  const int ho = output_rows;
  const int ir = top.rows;
  const int columns = top.columns;
  int bt = std::min(limit, 2 * ir - ho);
  bt -= bt & 1;
  if (bt < 0) bt = 0;
  const auto read = [&](const StripPlane& s, int row, int column) {
    if (bt == 0 && (row < 0 || row >= ir)) return static_cast<int>(out.black);
    return s.at(row, column);
  };
  int r = 0;
  for (; r < ho / 2 - bt / 2; ++r)
    for (int c = 0; c < columns; ++c) out.set(r, c, read(top, r, c));
  // For an even height the bottom strip's row is ir - bt / 2 - ho / 2 + t;
  // counted from the last row it stays inside for an odd (chroma) height too.
  const int bottom_first = ir - bt / 2 - (ho - ho / 2);
  for (int t = 0; t < bt; ++t, ++r) {
    for (int c = 0; c < columns; ++c) {
      const int f_top = read(top, ho / 2 - bt / 2 + t, c);
      const int s_bottom = read(bottom, bottom_first + t, c);
      out.set(r, c, fade(f_top, s_bottom, t, bt));
    }
  }
  for (int row = bottom_first + bt; r < ho; ++r, ++row)
    for (int c = 0; c < columns; ++c) out.set(r, c, read(bottom, row, c));
}

inline void blend_top_bottom(const Yuv420Image& top, const Yuv420Image& bottom, int output_rows,
                             Yuv420Image& output) {
  const int columns = top.width;
  const int ir = top.height;
  output = Yuv420Image(columns, output_rows);
  blend_top_bottom_plane({&top, 0, columns, ir}, {&bottom, 0, columns, ir}, output_rows,
                         kLumaBlendLimit, {&output, 0, 0});
  for (int plane = 1; plane <= 2; ++plane)
    blend_top_bottom_plane({&top, plane, columns / 2, ir / 2},
                           {&bottom, plane, columns / 2, ir / 2}, output_rows / 2,
                           kChromaBlendLimit, {&output, plane, 128});
}

// The strips of both lenses, as the stitcher would hold them.
struct Strips {
  Yuv420Image lens1;
  Yuv420Image lens2;
};

inline Strips lens_strips(const DualLensPhotoGeometry& g, const Yuv420Image& source) {
  Yuv420Image lens_images[2];
  split_dual_lens_frame(source, lens_images[0], lens_images[1]);
  std::vector<MapPoint> map(static_cast<std::size_t>(g.strip_columns) * g.strip_rows);
  Strips strips;
  build_dual_lens_photo_map(g, kLens1, map.data());
  remap_lens_image(lens_images[0], map, g.strip_columns, g.strip_rows, strips.lens1);
  build_dual_lens_photo_map(g, kLens2, map.data());
  remap_lens_image(lens_images[1], map, g.strip_columns, g.strip_rows, strips.lens2);
  return strips;
}

inline Yuv420Image stitch(const DualLensPhotoGeometry& g, const Yuv420Image& source) {
  const Strips strips = lens_strips(g, source);
  Yuv420Image output;
  if (g.side_by_side()) {
    blend_side_by_side(strips.lens1, strips.lens2, output);
  } else if (g.orientation == PhotoOrientation::kDegrees270) {
    blend_top_bottom(strips.lens1, strips.lens2, g.output_height, output);
  } else {
    blend_top_bottom(strips.lens2, strips.lens1, g.output_height, output);
  }
  return output;
}

}  // namespace stitch::reference
