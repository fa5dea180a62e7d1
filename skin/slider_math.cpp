/*
 * Converts between pixels and slider values by proportion, with no state: callers pass the current
 * range and width each time.
 */
#include "skin/slider_math.h"

#include <algorithm>
#include <cmath>

namespace skin {
namespace {

int Truncate(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

int PositionFromPointer(int pointerX, int channelLeft, int channelWidth, int min, int max,
                        int current) {
  if (channelWidth <= 0) return current;
  const double x = static_cast<double>(pointerX - channelLeft) / channelWidth;
  // The 0.5 makes truncation round to nearest for positive results: range 0..10, pointer 37 in a
  // 100 pixel channel, gives 4.2 and so 4.
  const int position = Truncate(min + 0.5 + x * (max - min));
  return std::clamp(position, std::min(min, max), std::max(min, max));
}

int VolumeLevelWidth(int position, int width) {
  // The product is formed in long long to keep it from overflowing int.
  return static_cast<int>(static_cast<long long>(position) * width * 47 / 4900);
}

int RangePixelOfValue(int value, int min, int max, int width, int thumb) {
  if (max == min) return thumb;
  const double span = static_cast<double>(width - 2 * thumb);
  return Truncate(span * (value - min) / (max - min) + 0.5 + thumb);
}

int RangeValueAtPixel(int pixel, int min, int max, int width, int thumb) {
  const int span = width - 2 * thumb;
  if (span <= 0) return min;
  return Truncate(static_cast<double>(max - min) * (pixel - thumb) / span + 0.5 + min);
}

}  // namespace skin
