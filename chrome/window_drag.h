#pragma once
// Moves or resizes a top-level window with the pointer. The window manager
// does it when it can; on an X server without one (or one that refuses
// the request) the drag is followed here from the press to the release.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace chrome {

class WindowDrag {
 public:
  // Starts at a left-button press at globalPos (screen coordinates). No
  // edges: move the window; edges: resize it at those edges.
  void Begin(QWidget* window, QPoint globalPos, Qt::Edges edges);
  // A pointer move during the press; true when it was followed here.
  bool Follow(QPoint globalPos);
  void End() { window_ = nullptr; }
  bool IsFollowing() const { return window_ != nullptr; }

  // The geometry a resize by hand gives start when the pointer moved by
  // delta at edges, kept at least minimum in size.
  static QRect Resized(const QRect& start, QPoint delta, Qt::Edges edges, QSize minimum);

 private:
  QPointer<QWidget> window_;
  Qt::Edges edges_;
  QPoint pressAt_;
  QRect startGeometry_;
};

}  // namespace chrome
