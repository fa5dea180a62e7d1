/*
 * Maps an encoder quality to the percentage by which the base tables are scaled. Luminance and
 * chrominance share one curve, and chrominance differs only by an upper cap.
 */
#include "stitch/jpeg_quantisation.h"

#include <algorithm>

namespace stitch {

namespace {

constexpr int kMaxChrominanceScale = 240;

}  // namespace

const unsigned int kAnnexKLuminanceTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99,   //
};

const unsigned int kAnnexKChrominanceTable[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
};

int quality_scale(int quality) {
  const int q = std::clamp(quality, 1, 100);
  // The clamp keeps the divisor at 1 or more, even for quality 0. The branches nearly meet: 49
  // gives 102, 50 gives 100, which leaves the tables unchanged.
  return q < 50 ? 5000 / q : 200 - 2 * q;
}

int chrominance_quality_scale(int quality) {
  // The cap acts from quality 20 down: 20 gives 250, cut to 240, while 21 gives 238.
  return std::min(quality_scale(quality), kMaxChrominanceScale);
}

}  // namespace stitch
