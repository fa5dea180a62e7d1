#pragma once
// The background slice: how a button or slider continues the title-band or
// panel artwork behind itself. All sizes are logical pixels.
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace skin {

struct BackgroundSlice {
  int x0 = 0;  // horizontal offset; 1 or more cuts an unscaled piece
  int y0 = 0;  // band index (or the piece's top when x0 is set)
  int n = 0;   // band count
};

// The part of an image of imageSize stretched over a control of
// controlSize: the piece at (x0, y0) when x0 >= 1; the middle column when
// n and y0 are 0; else band y0 of n as a one-pixel column at x 0. Empty
// when the rule draws nothing (n = 0 with y0 set, or an empty image).
QRect BackgroundSliceSource(QSize imageSize, QSize controlSize, BackgroundSlice slice);

// The volume bar's variant: the first column when y0 is 0, else band y0 of
// n at x 0; empty when n is 0.
QRect VolumeBackgroundSource(QSize imageSize, QSize controlSize, int y0, int n);

// Draws the source part of image stretched over target; nothing for a null
// image or an empty source.
void DrawSlice(QPainter& painter, const QRect& target, const QImage& image, const QRect& source);

}  // namespace skin
