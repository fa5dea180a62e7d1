#include "skin/skin_painter.h"

#include "skin/skin_image.h"

namespace skin {

CArcMemDC::CArcMemDC(QPaintDevice* device, const QRect& rect) : QPainter(device) {
  setClipRect(rect);
  translate(rect.topLeft());
  setRenderHint(QPainter::SmoothPixmapTransform);
}

void DrawSkinImage(QPainter& painter, const QRectF& target, const QImage& image,
                   const QRectF& source) {
  if (image.isNull() || source.isEmpty()) return;
  const qreal ratio = image.devicePixelRatio();
  const QRectF wanted(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                      source.height() * ratio);
  // Only the part inside the image is drawn, at the place and scale it has
  // in target. Cutting it out first keeps smooth scaling from blending in
  // the pixels next to a one-pixel column.
  const QRect inside = wanted.toAlignedRect() & image.rect();
  if (inside.isEmpty()) return;
  const qreal scaleX = target.width() / wanted.width();
  const qreal scaleY = target.height() / wanted.height();
  const QRectF placed(target.x() + (inside.x() - wanted.x()) * scaleX,
                      target.y() + (inside.y() - wanted.y()) * scaleY, inside.width() * scaleX,
                      inside.height() * scaleY);
  painter.drawImage(placed, inside == image.rect() ? image : image.copy(inside));
}

void DrawSkinImage(QPainter& painter, const QPointF& topLeft, const QImage& image) {
  const QSize size = SkinImageSize(image);
  DrawSkinImage(painter, QRectF(topLeft, QSizeF(size)), image, QRectF(QPointF(0, 0), QSizeF(size)));
}

}  // namespace skin
