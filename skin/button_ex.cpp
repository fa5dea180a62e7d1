#include "skin/button_ex.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "skin/skin_fonts.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"

namespace {

// The GDI colour value 0x000001 (red 1): what shows where nothing is drawn.
constexpr QRgb kUnpaintedFill = 0xFF010000;

// One axis of "centred": a smaller image keeps its size in the middle, a
// larger one fills the axis.
void CentreOnAxis(int item, int image, int& position, int& size) {
  if (image < item) {
    position = (item - image) / 2;
    size = image;
  } else {
    position = 0;
    size = item;
  }
}

QRect CentredRect(QSize item, QSize image) {
  int x = 0, y = 0, width = 0, height = 0;
  CentreOnAxis(item.width(), image.width(), x, width);
  CentreOnAxis(item.height(), image.height(), y, height);
  return {x, y, width, height};
}

void DrawCentred(QPainter& painter, QSize item, const QImage& image) {
  if (image.isNull()) return;
  const QSize size = skin::SkinImageSize(image);
  skin::DrawSkinImage(painter, CentredRect(item, size), image, QRect(QPoint(0, 0), size));
}

}  // namespace

CButtonEx::CButtonEx(QWidget* parent) : QAbstractButton(parent), font_(skin::ButtonCaptionFont()) {
  setMouseTracking(true);
  tooltipDelay_.setSingleShot(true);
  tooltipDelay_.setInterval(kTooltipDelayMs);
  connect(&tooltipDelay_, &QTimer::timeout, this, &CButtonEx::ShowTooltip);
}

QSize CButtonEx::NormalImageSize() const { return skin::SkinImageSize(normal_); }

void CButtonEx::ClearStateImages() {
  background_ = QImage();
  normal_ = QImage();
  hover_ = QImage();
  pressed_ = QImage();
  normalImageId_ = 0;
}

void CButtonEx::SetImages(const QBrush& brush, int normal, int hover, int pressed) {
  brush_ = brush;
  ClearStateImages();
  skin::LoadSkinImage(normal, normal_);
  skin::LoadSkinImage(hover, hover_);
  skin::LoadSkinImage(pressed, pressed_);
  if (!normal_.isNull()) normalImageId_ = normal;
  update();
}

void CButtonEx::SetImagesWithDisabled(const QBrush& brush, int normal, int hover, int pressed,
                                      int disabled) {
  SetImages(brush, normal, hover, pressed);
  disabled_ = QImage();
  skin::LoadSkinImage(disabled, disabled_);
}

void CButtonEx::SetFrameImages(int normal, int hover, int pressed, int background,
                               skin::BackgroundSlice slice) {
  ClearStateImages();
  skin::LoadSkinImage(normal, normal_);
  skin::LoadSkinImage(hover, hover_);
  skin::LoadSkinImage(pressed, pressed_);
  skin::LoadSkinImage(background, background_);
  if (!normal_.isNull()) normalImageId_ = normal;
  slice_ = slice;
  update();
}

void CButtonEx::SetToggleImages(int normal, int pressed) {
  normal_ = QImage();
  hover_ = QImage();
  pressed_ = QImage();
  normalImageId_ = 0;
  skin::LoadSkinImage(normal, normal_);
  skin::LoadSkinImage(skin::kHoverFrameImage, hover_);
  skin::LoadSkinImage(pressed, pressed_);
  if (!normal_.isNull()) normalImageId_ = normal;
  repaint();
}

void CButtonEx::SetTooltip(const QString& text, bool activate) {
  if (text.isEmpty()) return;
  tooltipText_ = text;
  tooltipActive_ = activate;
  // Qt's own tooltip would come after its default delay; this button shows
  // its text itself, so the property only tells what the tooltip says.
  setToolTip(text);
  if (!activate) {
    tooltipDelay_.stop();
    if (QToolTip::isVisible() && QToolTip::text() == text) QToolTip::hideText();
  }
}

bool CButtonEx::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) return true;
  return QAbstractButton::event(event);
}

void CButtonEx::BeginHover() {
  if (tracking_) return;
  tracking_ = true;
  hovered_ = true;
  update();
  if (tooltipActive_) tooltipDelay_.start();
}

void CButtonEx::ShowTooltip() {
  if (!hovered_ || !tooltipActive_ || tooltipText_.isEmpty()) return;
  QToolTip::showText(QCursor::pos(), tooltipText_, this, rect(), kTooltipShowMs);
}

void CButtonEx::enterEvent(QEnterEvent* event) {
  BeginHover();
  QAbstractButton::enterEvent(event);
}

void CButtonEx::mouseMoveEvent(QMouseEvent* event) {
  BeginHover();
  QAbstractButton::mouseMoveEvent(event);
}

void CButtonEx::leaveEvent(QEvent* event) {
  tracking_ = false;
  hovered_ = false;
  tooltipDelay_.stop();
  update();
  QAbstractButton::leaveEvent(event);
}

void CButtonEx::mousePressEvent(QMouseEvent* event) {
  // A press ends a tooltip's wait and closes a shown one, as a click on any
  // tool does.
  tooltipDelay_.stop();
  if (QToolTip::isVisible() && QToolTip::text() == tooltipText_) QToolTip::hideText();
  QAbstractButton::mousePressEvent(event);
}

void CButtonEx::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a fast double-click is a press like the first, so
  // it makes a click of its own.
  mousePressEvent(event);
}

void CButtonEx::paintEvent(QPaintEvent*) {
  if (suppressed_) return;
  skin::CArcMemDC painter(this, rect());
  painter.fillRect(rect(), QColor::fromRgb(kUnpaintedFill));
  DrawBackground(painter);
  DrawStateImage(painter);
  DrawCaption(painter);
}

void CButtonEx::DrawBackground(QPainter& painter) const {
  if (!background_.isNull()) {
    const QRect source =
        skin::BackgroundSliceSource(skin::SkinImageSize(background_), size(), slice_);
    skin::DrawSlice(painter, rect(), background_, source);
  } else if (brush_.style() != Qt::NoBrush) {
    painter.fillRect(rect(), brush_);
  }
}

// The first rule that matches: pressed, hover, disabled, normal.
void CButtonEx::DrawStateImage(QPainter& painter) const {
  if (isDown() && !pressed_.isNull()) {
    if (frameMode_) {
      DrawFramed(painter, pressed_, 1);
    } else {
      DrawCentred(painter, size(), pressed_);
    }
  } else if (hovered_ && !hover_.isNull()) {
    if (frameMode_) {
      DrawFramed(painter, normal_, 0);
    } else {
      DrawCentred(painter, size(), hover_);
    }
  } else if (!isEnabled()) {
    DrawCentred(painter, size(), disabled_);
  } else {
    DrawCentred(painter, size(), normal_);
  }
}

// Frame mode: the hover image stretched inside a 3-pixel margin, the glyph
// on top. A pressed glyph keeps its own size and moves one pixel right and
// down.
void CButtonEx::DrawFramed(QPainter& painter, const QImage& glyph, int offset) const {
  const QRect frame = rect().adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
  if (!frame.isEmpty()) {
    const QSize hoverSize = skin::SkinImageSize(hover_);
    skin::DrawSkinImage(painter, frame, hover_, QRect(QPoint(0, 0), hoverSize));
  }
  if (glyph.isNull()) return;
  if (offset == 0) {
    DrawCentred(painter, size(), glyph);
    return;
  }
  const QSize glyphSize = skin::SkinImageSize(glyph);
  const int x = std::max(0, (width() - glyphSize.width()) / 2 + offset);
  const int y = std::max(0, (height() - glyphSize.height()) / 2 + offset);
  skin::DrawSkinImage(painter, QPointF(x, y), glyph);
}

void CButtonEx::DrawCaption(QPainter& painter) const {
  if (!captionShown_) return;
  painter.setFont(font_);
  painter.setPen(isEnabled() ? captionColour_ : QColor::fromRgb(kDisabledCaptionColour));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}
