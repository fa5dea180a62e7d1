/*
 * Shows a selection between two values on a track and lets the mouse drag either end or click
 * inside it. A press picks what is held by pixel zone, moves turn the pointer back into a value,
 * and a release or the pointer leaving ends the interaction. Painting and hit testing order the
 * values first and share one pixel mapping and thumb width, so the thumbs are grabbed where they
 * are drawn.
 */
#include "skin/range_slider.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "skin/skin_image.h"
#include "skin/skin_messages.h"
#include "skin/skin_painter.h"
#include "skin/slider_math.h"

CRangeSlider::CRangeSlider(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void CRangeSlider::SetImages(int track, int range, int marker) {
  track_ = skin::PremultiplyAlpha(skin::LoadSkinImage(track));
  range_ = skin::PremultiplyAlpha(skin::LoadSkinImage(range));
  marker_ = skin::PremultiplyAlpha(skin::LoadSkinImage(marker));
  update();
}

// Swapping comes before clamping: limits 100, 0 with ends 80, 20 become 0..100 and 20..80.
void CRangeSlider::PutValuesInOrder() {
  if (min_ > max_) std::swap(min_, max_);
  if (left_ > right_) std::swap(left_, right_);
  left_ = std::max(left_, min_);
  right_ = std::min(right_, max_);
}

// Without a positive thumb_, the range image's height serves as the thumb's width, so changing
// that image also moves the grab zones.
int CRangeSlider::EffectiveThumb() const {
  return thumb_ > 0 ? thumb_ : skin::SkinImageSize(range_).height();
}

int CRangeSlider::PixelOfValue(int value) const {
  return skin::RangePixelOfValue(value, min_, max_, width(), EffectiveThumb());
}

int CRangeSlider::ValueAtPixel(int pixel) const {
  return skin::RangeValueAtPixel(pixel, min_, max_, width(), EffectiveThumb());
}

// The message tells which part changed, not its value.
void CRangeSlider::Post(platform::LParam lParam) {
  platform::PostWindowMessage(parentWidget(), skin::UM_RANGE_CHANGED,
                              static_cast<platform::WParam>(skin::ControlId(this)), lParam);
}

void CRangeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  PutValuesInOrder();
  const int q = event->position().toPoint().x();
  const int t = EffectiveThumb();
  const int pl = PixelOfValue(left_);
  const int pr = PixelOfValue(right_);
  // The thumbs lie outside the selection. With pl 40, pr 100 and t 10, pixels 31..39 grab the
  // left, 101..109 the right, and 41..99 count as a click inside; 40 and 100 start nothing.
  if (pl - t < q && q < pl) {
    draggingLeft_ = true;
    offset_ = q - pl;
  } else if (pr < q && q < pr + t) {
    draggingRight_ = true;
    offset_ = q - pr;
  } else if (pl < q && q < pr) {
    draggingLeft_ = draggingRight_ = false;
    clickedInside_ = true;
    offset_ = q - pl;
  }
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event) {
  // Qt holds the mouse for a pressed widget; without that hold, which this
  // control never asks for, the pointer leaving it ends the drag.
  if (!rect().contains(event->position().toPoint())) {
    // The value dragged so far stays, and a later release posts nothing because no flag is left.
    EndInteraction();
    return;
  }
  if (!draggingLeft_ && !draggingRight_) return;
  // Taking off the grab offset keeps the thumb from jumping to the pointer.
  const int v = ValueAtPixel(event->position().toPoint().x() - offset_);
  if (draggingLeft_) {
    // The ends stay a step apart: with right_ at 50, a drag to 70 stops at 49. The limit min_ wins
    // over that gap.
    left_ = std::max(min_, std::min(v, right_ - 1));
    Post(skin::kRangeLeftChanged);
  } else {
    right_ = std::min(max_, std::max(v, left_ + 1));
    Post(skin::kRangeRightChanged);
  }
  update();
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  platform::LParam lParam = 0;
  if (draggingLeft_) {
    lParam = skin::kRangeLeftChanged;
  } else if (draggingRight_) {
    lParam = skin::kRangeRightChanged;
  } else if (clickedInside_) {
    lParam = skin::kRangeClicked;
  } else {
    return;
  }
  if (clickedInside_) {
    // std::clamp needs an upper bound no lower than its lower one; the inner max ensures it.
    clicked_ =
        std::clamp(ValueAtPixel(event->position().toPoint().x()), left_, std::max(left_, right_));
  }
  EndInteraction();
  Post(lParam);
}

void CRangeSlider::EndInteraction() {
  draggingLeft_ = draggingRight_ = clickedInside_ = false;
  offset_ = 0;
}

void CRangeSlider::leaveEvent(QEvent* event) {
  EndInteraction();
  QWidget::leaveEvent(event);
}

// Accepting keeps the wheel from passing on to the parent.
void CRangeSlider::wheelEvent(QWheelEvent* event) { event->accept(); }

void CRangeSlider::paintEvent(QPaintEvent*) {
  PutValuesInOrder();
  skin::CArcMemDC painter(this, rect());
  const int t = EffectiveThumb();
  const int pl = PixelOfValue(left_);
  const int pr = PixelOfValue(right_);
  // Half the selection, rounded down; the extra column in each part covers the lost pixel. With t
  // 10, pl 40 and pr 101, m is 30: the left part fills 30..70, the right 71..111.
  const int m = (pr - pl) / 2;
  const int h = height();
  const QSize trackSize = skin::SkinImageSize(track_);
  const QSize rangeSize = skin::SkinImageSize(range_);
  const QSize markerSize = skin::SkinImageSize(marker_);
  const int y = h / 2 - rangeSize.height() / 2;

  skin::DrawSkinImage(painter, QPointF(0, h / 2 - trackSize.height() / 2), track_);
  // The range image's two ends, each with half the selection: the left
  // thumb and the band up to the middle, then the band on to the right
  // thumb.
  const QRect leftPart(0, 0, t + m + 1, rangeSize.height());
  skin::DrawSkinImage(painter, QRect(QPoint(pl - t, y), leftPart.size()), range_, leftPart);
  const QRect rightPart(rangeSize.width() - t - m, 0, t + m + 1, rangeSize.height());
  skin::DrawSkinImage(painter, QRect(QPoint(pr - m, y), rightPart.size()), range_, rightPart);

  // At the right end the marker sits left of its pixel, so it stays off the right thumb.
  const int markerX = PixelOfValue(position_) - (position_ == right_ ? markerSize.width() : 0);
  skin::DrawSkinImage(painter, QPointF(markerX, y), marker_);
}
