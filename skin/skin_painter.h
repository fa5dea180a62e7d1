#pragma once
// Painting skinned controls. Qt already paints every widget into a back
// buffer and copies it to the screen in one go, so the two memory-DC
// helpers of a GDI skin fold into this one painter: it draws in the
// rectangle's own coordinates, clipped to it, and scales images smoothly.
// What lies under a control that does not cover itself (the CMemDC_t
// role: the target's content copied in first) is the parent's painting,
// which Qt composes beneath any widget not marked opaque.
#include <QImage>
#include <QPainter>
#include <QRect>

namespace skin {

class CArcMemDC : public QPainter {
 public:
  // Paints on device within rect; coordinates start at rect's top-left.
  CArcMemDC(QPaintDevice* device, const QRect& rect);
};

// Draws the source part of image (logical pixels) into target with the
// image's own colours; a 2x image gives its full resolution.
void DrawSkinImage(QPainter& painter, const QRectF& target, const QImage& image,
                   const QRectF& source);
// The whole image at its logical size, with its top-left at topLeft.
void DrawSkinImage(QPainter& painter, const QPointF& topLeft, const QImage& image);

}  // namespace skin
