// The shader's Y'CbCr to RGB uniforms against the samples ffmpeg's scaler
// (accurate rounding) makes of one RGB colour, (192, 48, 96), in each
// matrix and range.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "render/yuv_colour.h"

namespace {

// rgb = toRgb * (yuv - offset), toRgb column-major as GL reads it.
std::array<double, 3> ToRgb(const YuvToRgb& uniforms, int y, int u, int v) {
  const double yuv[3] = {y / 255.0 - double{uniforms.offset[0]}, u / 255.0 - double{uniforms.offset[1]},
                         v / 255.0 - double{uniforms.offset[2]}};
  std::array<double, 3> rgb{};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      rgb[row] += double{uniforms.toRgb[3 * column + row]} * yuv[column];
  for (double& channel : rgb) channel *= 255.0;
  return rgb;
}

TEST(YuvColour, TurnsEncodedSamplesBackIntoTheirColour) {
  struct Case {
    const char* what;
    YuvColour colour;
    int y, u, v;  // as ffmpeg's scaler wrote them
  };
  const Case cases[] = {
      {"BT.601, studio range", {YuvMatrix::kBt601, false}, 99, 128, 188},
      {"BT.709, studio range", {YuvMatrix::kBt709, false}, 87, 135, 189},
      {"BT.2020, studio range", {YuvMatrix::kBt2020, false}, 92, 131, 190},
      {"BT.601, full range (JPEG)", {YuvMatrix::kBt601, true}, 97, 128, 196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::array<double, 3> rgb = ToRgb(YuvToRgbUniforms(c.colour), c.y, c.u, c.v);
    // Within the rounding of 8-bit samples.
    EXPECT_NEAR(rgb[0], 192, 1.5);
    EXPECT_NEAR(rgb[1], 48, 1.5);
    EXPECT_NEAR(rgb[2], 96, 1.5);
  }
}

TEST(YuvColour, RangeEndsAreBlackAndWhite) {
  struct Case {
    bool fullRange;
    int black, white;
  };
  for (const Case& c : {Case{false, 16, 235}, Case{true, 0, 255}}) {
    for (YuvMatrix matrix : {YuvMatrix::kBt601, YuvMatrix::kBt709, YuvMatrix::kBt2020}) {
      SCOPED_TRACE(static_cast<int>(matrix) * 2 + c.fullRange);
      const YuvToRgb uniforms = YuvToRgbUniforms({matrix, c.fullRange});
      for (double channel : ToRgb(uniforms, c.black, 128, 128)) EXPECT_NEAR(channel, 0, 1e-3);
      for (double channel : ToRgb(uniforms, c.white, 128, 128)) EXPECT_NEAR(channel, 255, 1e-3);
    }
  }
}

}  // namespace
