/*
 * Moves or resizes a window with the pointer: Begin asks the window system to do it, and if that
 * fails, Follow does it from the press point and start geometry.
 */
#include "chrome/window_drag.h"

#include <QWindow>
#include <algorithm>

namespace chrome {

void WindowDrag::Begin(QWidget* window, QPoint globalPos, Qt::Edges edges) {
  // Stays null when the system takes over, so Follow then returns false.
  window_ = nullptr;
  if (!window) return;
  QWindow* handle = window->windowHandle();
  const bool bySystem = handle && (edges ? handle->startSystemResize(edges)
                                         : handle->startSystemMove());
  if (bySystem) return;
  window_ = window;
  edges_ = edges;
  pressAt_ = globalPos;
  startGeometry_ = window->geometry();
}

bool WindowDrag::Follow(QPoint globalPos) {
  if (!window_) return false;
  const QPoint delta = globalPos - pressAt_;
  if (!edges_) {
    window_->move(startGeometry_.topLeft() + delta);
  } else {
    window_->setGeometry(Resized(startGeometry_, delta, edges_, window_->minimumSize()));
  }
  return true;
}

QRect WindowDrag::Resized(const QRect& start, QPoint delta, Qt::Edges edges, QSize minimum) {
  QRect r = start;
  // The right side stays put. right() is inclusive: left 100, width 400 and minimum 300 give a
  // limit of 499 + 1 - 300 = 200.
  if (edges & Qt::LeftEdge) r.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
  if (edges & Qt::RightEdge) r.setWidth(std::max(start.width() + delta.x(), minimum.width()));
  if (edges & Qt::TopEdge) r.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
  if (edges & Qt::BottomEdge) r.setHeight(std::max(start.height() + delta.y(), minimum.height()));
  return r;
}

}  // namespace chrome
