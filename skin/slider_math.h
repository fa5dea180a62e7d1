#pragma once
// The skinned sliders' arithmetic as plain functions, so the rules can be
// checked without a widget or a paint.
namespace skin {

// The track-bar position under the pointer: x = (pointerX - channelLeft) /
// channelWidth, position = integer part of (min + 0.5 + x (max - min)),
// kept inside min..max. A channel without width has no position under the
// pointer and leaves current as it is.
int PositionFromPointer(int pointerX, int channelLeft, int channelWidth, int min, int max,
                        int current);

// Width of the volume bar's level at position in a bar width pixels wide:
// position x width x 47 / 4900, rounded down.
int VolumeLevelWidth(int position, int width);

// The range slider's conversions for a client width and thumb size, with
// results truncated. The mends: a range with min = max puts every value at
// the first pixel after the left thumb and every pixel at min; a control no
// wider than its two thumbs maps every pixel to min.
int RangePixelOfValue(int value, int min, int max, int width, int thumb);
int RangeValueAtPixel(int pixel, int min, int max, int width, int thumb);

}  // namespace skin
