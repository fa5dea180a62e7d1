/*
 * Derives the shader's matrix and offset from two luma weights per standard: the other
 * coefficients follow from them, and the studio range's stretching is folded into the matrix.
 */
#include "render/yuv_colour.h"

namespace {

// The luma weights of red and blue (green takes the rest).
struct LumaWeights {
  double red;
  double blue;
};

LumaWeights WeightsOf(YuvMatrix matrix) {
  switch (matrix) {
    case YuvMatrix::kBt709: return {0.2126, 0.0722};
    case YuvMatrix::kBt2020: return {0.2627, 0.0593};
    case YuvMatrix::kBt601: break;
  }
  return {0.299, 0.114};
}

constexpr double kLevels = 255.0;

}  // namespace

YuvToRgb YuvToRgbUniforms(YuvColour colour) {
  const auto [kr, kb] = WeightsOf(colour.matrix);
  const double kg = 1.0 - kr - kb;
  // Studio range: Y' 16..235 (219 steps), Cb/Cr 16..240 around 128 (224).
  const double lumaScale = colour.fullRange ? 1.0 : kLevels / 219.0;
  const double chromaScale = colour.fullRange ? 1.0 : kLevels / 224.0;
  const double crToRed = 2.0 * (1.0 - kr);
  const double cbToBlue = 2.0 * (1.0 - kb);
  // Green is what luma leaves after red and blue, so their chroma terms return negated, weighted
  // and divided by kg: for BT.601, -2 x 0.114 x 0.886 / 0.587 = -0.344.
  const double cbToGreen = -2.0 * kb * (1.0 - kb) / kg;
  const double crToGreen = -2.0 * kr * (1.0 - kr) / kg;

  YuvToRgb uniforms;
  auto set = [&](int column, double red, double green, double blue) {
    uniforms.toRgb[3 * column] = static_cast<float>(red);
    uniforms.toRgb[3 * column + 1] = static_cast<float>(green);
    uniforms.toRgb[3 * column + 2] = static_cast<float>(blue);
  };
  set(0, lumaScale, lumaScale, lumaScale);
  set(1, 0.0, cbToGreen * chromaScale, cbToBlue * chromaScale);
  set(2, crToRed * chromaScale, crToGreen * chromaScale, 0.0);
  // Subtracted before the matrix scales: studio white gives (235 - 16) / 255 x 255 / 219 = 1.
  uniforms.offset = {static_cast<float>((colour.fullRange ? 0.0 : 16.0) / kLevels),
                     static_cast<float>(128.0 / kLevels), static_cast<float>(128.0 / kLevels)};
  return uniforms;
}
