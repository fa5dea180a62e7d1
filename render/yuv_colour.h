#pragma once
// How a video's Y'CbCr samples become RGB: the matrix the encoder used and
// whether the samples span the full 0..255 or the studio range (Y' 16..235,
// Cb/Cr 16..240). The renderer does this conversion in its fragment
// shader for planar frames, where the engine would otherwise convert every
// frame on the processor.
#include <array>

enum class YuvMatrix { kBt601, kBt709, kBt2020 };

struct YuvColour {
  YuvMatrix matrix = YuvMatrix::kBt601;
  bool fullRange = false;
  friend bool operator==(const YuvColour&, const YuvColour&) = default;
};

// The shader's uniforms: rgb = toRgb * (yuv - offset), with yuv the three
// textures' values in 0..1 and toRgb a column-major 3x3 matrix (GL's
// order) that includes the range's scaling.
struct YuvToRgb {
  std::array<float, 9> toRgb{};
  std::array<float, 3> offset{};
};

YuvToRgb YuvToRgbUniforms(YuvColour colour);
