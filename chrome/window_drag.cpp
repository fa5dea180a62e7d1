#include "chrome/window_drag.h"

#include <QWindow>
#include <algorithm>

#include "platform/window_manager_drag.h"

namespace chrome {

// The press's own position goes to the window manager: the toolkit's
// request would send the last one its top-level saw, which a press on a
// native child never updates (see platform/window_manager_drag.h).
void WindowDrag::Begin(QWidget* window, QPoint globalPos, Qt::Edges edges) {
  window_ = nullptr;
  if (!window) return;
  if (QWindow* handle = window->windowHandle()) {
    switch (platform::StartWindowManagerDrag(handle, globalPos, edges)) {
      case platform::WindowManagerDrag::kStarted:
        return;
      case platform::WindowManagerDrag::kNotX11:
        if (edges ? handle->startSystemResize(edges) : handle->startSystemMove()) return;
        break;
      case platform::WindowManagerDrag::kNoWindowManager:
        break;
    }
  }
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
