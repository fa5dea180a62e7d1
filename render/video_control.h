#pragma once
// CVideoControl, the video surface (control 1049): a native X11 child
// window that the media engine or the OpenGL renderer draws into. Qt must
// never paint it, or it would draw over the picture.
//
// It turns the mouse into navigation messages for its parent window (drag,
// release speed, wheel, pointer near the top, button press), reports
// dropped files, passes the renderer's UM_FRAME_DRAWN on to the parent and
// tells it when the window was exposed (UM_VIDEO_EXPOSED).
//
// Its owner says at construction which window it serves: the player
// window's surface takes the keyboard focus when the pointer moves over
// the picture; the converter's preview must not take it from its window.
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "platform/messages.h"
#include "render/video_surface_messages.h"

namespace render {

// The window a video surface serves. The preview pane's surface is never
// focused by a click or Tab (its converter window keeps the keys).
enum class SurfaceRole { kPlayerWindow, kPreviewPane };

}  // namespace render

class CVideoControl : public QWidget, public platform::MessageTarget {
  Q_OBJECT

 public:
  static constexpr int kControlId = 1049;
  CVideoControl(QWidget* parent, render::SurfaceRole role);
  render::SurfaceRole Role() const { return role_; }
  // Null while the engine or the renderer draws; Qt's own engine while a
  // still image is shown without OpenGL.
  QPaintEngine* paintEngine() const override;

  // Shows image stretched over the surface (a still image on a machine
  // without OpenGL 2.0); null gives the surface back to external drawing.
  // The image must outlive its showing.
  void ShowStillImage(const QImage* image);
  const QImage* StillImage() const { return stillImage_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override;

  // The files of the drop that UM_VIDEO_DROPFILES names by its lParam, in
  // drop order; empty once that drop is finished or replaced by a newer one.
  QStringList DroppedFiles(platform::LParam drop) const;
  // Releases the drop; a stale handle is ignored.
  void FinishDrop(platform::LParam drop);

  // The left button went down here and has not been released or left.
  bool IsDragging() const { return dragging_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  const render::SurfaceRole role_;
  bool dragging_ = false;
  int lastX_ = 0;
  int lastY_ = 0;
  int downX_ = 0;
  int downY_ = 0;
  std::uint32_t downTime_ = 0;
  // Payload of UM_VIEW_DRAG and UM_VIEW_FLING; the parent reads it before
  // the send returns.
  render::ViewVector vector_;
  // Wheel delta not yet worth a zoom step: touchpads and smooth wheels
  // report a notch in many small parts.
  int wheelRemainder_ = 0;
  const QImage* stillImage_ = nullptr;
  // One drop waits for the parent at a time; its handle is a serial number,
  // so a handle never names a later drop.
  QStringList pendingDrop_;
  platform::LParam pendingDropHandle_ = 0;
  platform::LParam lastDropHandle_ = 0;
};
