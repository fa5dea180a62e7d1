/*
 * Turns left-button presses and drags into slider values and reports them to the parent. Press,
 * move and release all go through ApplyPointer, which maps x over the subclass's ChannelRect;
 * changed_ remembers within one press whether the value moved.
 */
#include "skin/track_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "skin/skin_messages.h"
#include "skin/slider_math.h"

namespace skin {

TrackBar::TrackBar(QWidget* parent) : QAbstractSlider(parent) { setOrientation(Qt::Horizontal); }

void TrackBar::ApplyPointer(int x) {
  const QRect channel = ChannelRect();
  const int position =
      PositionFromPointer(x, channel.left(), channel.width(), minimum(), maximum(), value());
  if (position == value()) return;
  setValue(position);
  changed_ = true;
  PostScroll(this, TB_THUMBTRACK, value());
}

void TrackBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  changed_ = false;
  setFocus(Qt::MouseFocusReason);
  ApplyPointer(event->position().toPoint().x());
}

void TrackBar::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_) ApplyPointer(event->position().toPoint().x());
}

void TrackBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // Applied before the check below, so a change first seen at release is still reported as final.
  ApplyPointer(event->position().toPoint().x());
  if (changed_) {
    PostScroll(this, TB_THUMBPOSITION, value());
    changed_ = false;
  }
}

// An ignored event goes on to the parent; QAbstractSlider's own handler would change the value.
void TrackBar::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void TrackBar::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void TrackBar::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace skin
