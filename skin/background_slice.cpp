#include "skin/background_slice.h"

#include "skin/skin_painter.h"

namespace skin {
namespace {

// Band y0 of n, one pixel wide at x 0; its height scales the control's
// height by the image's height over n, so the bands of a stretched panel
// line up with what stands behind the control.
QRect BandColumn(QSize imageSize, QSize controlSize, int y0, int n) {
  if (n == 0) return {};
  const int top = imageSize.height() * y0 / n;
  const int height = controlSize.height() * imageSize.height() / n;
  return {0, top, 1, height};
}

}  // namespace

QRect BackgroundSliceSource(QSize imageSize, QSize controlSize, BackgroundSlice slice) {
  if (imageSize.isEmpty()) return {};
  if (slice.x0 >= 1) return {slice.x0, slice.y0, controlSize.width(), controlSize.height()};
  if (slice.n == 0 && slice.y0 == 0) return {imageSize.width() / 2, 0, 1, imageSize.height()};
  return BandColumn(imageSize, controlSize, slice.y0, slice.n);
}

QRect VolumeBackgroundSource(QSize imageSize, QSize controlSize, int y0, int n) {
  if (imageSize.isEmpty()) return {};
  if (y0 == 0) return {0, 0, 1, imageSize.height()};
  return BandColumn(imageSize, controlSize, y0, n);
}

void DrawSlice(QPainter& painter, const QRect& target, const QImage& image, const QRect& source) {
  if (image.isNull() || source.isEmpty() || target.isEmpty()) return;
  DrawSkinImage(painter, target, image, source);
}

}  // namespace skin
