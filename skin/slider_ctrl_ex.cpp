/*
 * Draws a seek bar whose blue part and thumb follow thumbX_, a pixel position kept apart from the
 * slider value in the base class. Mouse handlers call the base first, which changes the value and
 * posts messages, and then move thumbX_. Pointer movement shows the thumb, and a timer started on
 * leaving hides it. Setting the value from code doesn't move the drawing; SetThumbPercent does.
 */
#include "skin/slider_ctrl_ex.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <algorithm>

#include "skin/skin_image.h"
#include "skin/skin_painter.h"

namespace {

constexpr QRgb kGradientTop = 0xFF202020;     // at y 0
constexpr QRgb kGradientBottom = 0xFF090909;  // at y 15, then again
constexpr int kGradientHeight = 15;
constexpr QRgb kTrack = 0xFF31373D;
constexpr QRgb kPlayed = 0xFF0D55E7;
constexpr int kTrackY = 7;
constexpr int kTrackHeight = 2;

}  // namespace

CSliderCtrlEx::CSliderCtrlEx(QWidget* parent)
    : skin::TrackBar(parent), timers_(this, [this](int id) { OnTimer(id); }) {
  // This tells Qt that paintEvent covers the whole widget, so the gradient must keep filling all
  // of rect().
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  skin::LoadSkinImage(kThumbImage, thumb_);
}

void CSliderCtrlEx::SetThumbPercent(int percent) {
  // Rounded down to whole pixels: 33 percent of 250 gives 82.
  thumbX_ = percent < 0 ? 0 : percent * width() / 100;
  update();
}

QRect CSliderCtrlEx::ChannelRect() const { return rect(); }

// At the right end the thumb is pulled in so that it stays whole.
QRect CSliderCtrlEx::ThumbImageRect() const {
  // At width 400, thumbX_ 391 and 392 both give 380, so the image stops there without a jump.
  const int x = thumbX_ >= width() - 8 ? width() - 20 : thumbX_ - 11;
  return {x, -1, 26, 18};
}

int CSliderCtrlEx::ClampedX(int x) const { return std::clamp(x, 0, std::max(0, width())); }

void CSliderCtrlEx::ShowThumb() {
  // Done even when the thumb already shows: a pointer that comes back within the delay must cancel
  // the pending hide.
  timers_.KillTimer(kHideTimer);
  if (hovered_) return;
  hovered_ = true;
  update();
}

void CSliderCtrlEx::OnTimer(int id) {
  if (id != kHideTimer) return;
  timers_.KillTimer(kHideTimer);
  hovered_ = false;
  update();
}

void CSliderCtrlEx::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  skin::TrackBar::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  // Strictly inside: a press on the very edge moves the value, not the thumb.
  dragging_ = at.x() > 0 && at.x() < width() && at.y() > 0 && at.y() < height();
  // An edge press sets thumbX_ too, but since it starts no drag, later moves leave thumbX_ alone.
  thumbX_ = ClampedX(at.x());
  update();
}

void CSliderCtrlEx::mouseMoveEvent(QMouseEvent* event) {
  skin::TrackBar::mouseMoveEvent(event);
  if (dragging_) {
    thumbX_ = ClampedX(event->position().toPoint().x());
    update();
  }
  ShowThumb();
}

void CSliderCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
  skin::TrackBar::mouseReleaseEvent(event);
  dragging_ = false;
}

void CSliderCtrlEx::enterEvent(QEnterEvent* event) {
  ShowThumb();
  skin::TrackBar::enterEvent(event);
}

void CSliderCtrlEx::leaveEvent(QEvent* event) {
  dragging_ = false;
  timers_.SetTimer(kHideTimer, kHideDelayMs);
  skin::TrackBar::leaveEvent(event);
}

void CSliderCtrlEx::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  QLinearGradient shade(0, 0, 0, kGradientHeight);
  shade.setColorAt(0, QColor::fromRgba(kGradientTop));
  shade.setColorAt(1, QColor::fromRgba(kGradientBottom));
  shade.setSpread(QGradient::RepeatSpread);
  painter.fillRect(rect(), shade);
  painter.fillRect(QRect(0, kTrackY, width(), kTrackHeight), QColor::fromRgba(kTrack));
  // Painted after the track so that it covers the track's left part.
  painter.fillRect(QRect(0, kTrackY, thumbX_, kTrackHeight), QColor::fromRgba(kPlayed));
  if (hovered_) {
    const QRect place = ThumbImageRect();
    skin::DrawSkinImage(painter, place, thumb_, QRect(QPoint(0, 0), skin::SkinImageSize(thumb_)));
  }
}
