#include "render/video_control.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/dropped_files.h"
#include "platform/tick_count.h"

namespace {

// The strip at the top where the pointer calls up the floating view panel.
constexpr int kPointerTopBand = 30;
// A surface this high is a strip, which never takes the keyboard focus from
// its window when the pointer moves over it.
constexpr int kNoFocusHeight = 40;
// The mouse handler's share of the drag factor; the player core applies the
// rest (60 over half the window diagonal).
constexpr float kDragFactor = 5.0f;

// One notch of a mouse wheel; each zoom step takes this much delta.
constexpr int kWheelNotch = 120;

}  // namespace

CVideoControl::CVideoControl(QWidget* parent, render::SurfaceRole role)
    : QWidget(parent), role_(role) {
  setObjectName(QString::number(kControlId));
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(role_ == render::SurfaceRole::kPlayerWindow ? Qt::StrongFocus : Qt::NoFocus);
  setAcceptDrops(true);
  // Moves without a button pressed call up the view panel near the top.
  setMouseTracking(true);
}

QPaintEngine* CVideoControl::paintEngine() const {
  return stillImage_ ? QWidget::paintEngine() : nullptr;
}

void CVideoControl::ShowStillImage(const QImage* image) {
  stillImage_ = image && !image->isNull() ? image : nullptr;
  setAttribute(Qt::WA_PaintOnScreen, stillImage_ == nullptr);
  update();
}

// Qt turns an X Expose of the native window into a paint event here. The
// window has no background, so until the owner's picture is drawn again the
// exposed part keeps whatever covered it (a closed box, a menu).
void CVideoControl::paintEvent(QPaintEvent*) {
  if (!stillImage_) {
    platform::PostWindowMessage(parentWidget(), render::UM_VIDEO_EXPOSED, 0, 0);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), *stillImage_);
}

bool CVideoControl::event(QEvent* e) {
  return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
}

platform::LResult CVideoControl::WindowProc(unsigned message, platform::WParam wParam,
                                            platform::LParam lParam) {
  switch (message) {
    case render::UM_FRAME_DRAWN:  // from the renderer, on to the owner
      platform::SendWindowMessage(parentWidget(), message, wParam, lParam);
      break;
    default:
      break;
  }
  return 0;
}

void CVideoControl::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  const QPoint at = e->position().toPoint();
  // Without a capture the surface sees no move outside itself: leaving it
  // ends a drag, as a leave does.
  if (!rect().contains(at)) {
    dragging_ = false;
    return;
  }
  QWidget* owner = parentWidget();
  if (!owner) return;
  if (at.y() < kPointerTopBand) {
    platform::PostWindowMessage(owner, render::UM_VIDEO_POINTER_TOP, 0, 0);
  } else if (at.y() > kPointerTopBand && height() != kNoFocusHeight) {
    setFocus();
  }
  if (!dragging_) return;
  vector_.x = static_cast<float>(lastX_ - at.x()) * kDragFactor;
  vector_.y = static_cast<float>(at.y() - lastY_) * kDragFactor;
  platform::SendWindowMessage(owner, render::UM_VIEW_DRAG, vector_);
  lastX_ = at.x();
  lastY_ = at.y();
}

void CVideoControl::leaveEvent(QEvent* e) {
  dragging_ = false;
  QWidget::leaveEvent(e);
}

void CVideoControl::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  dragging_ = true;
  lastX_ = downX_ = at.x();
  lastY_ = downY_ = at.y();
  downTime_ = platform::TickCount();
  platform::SendWindowMessage(parentWidget(), render::UM_VIDEO_LBUTTONDOWN, 0, 0);
}

void CVideoControl::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  QWidget* owner = parentWidget();
  if (dragging_ && owner) {
    const QPoint at = e->position().toPoint();
    // Unsigned subtraction stays right across the tick counter's wrap. A
    // press and release within one tick count as 1 ms, so the speed stays
    // finite (a fast flick then glides fast rather than not at all).
    const std::uint32_t elapsed = platform::TickCount() - downTime_;
    const float milliseconds = elapsed == 0 ? 1.0f : static_cast<float>(elapsed);
    vector_.x = static_cast<float>(downX_ - at.x()) * 1000.0f / milliseconds;
    vector_.y = static_cast<float>(at.y() - downY_) * 1000.0f / milliseconds;
    platform::SendWindowMessage(owner, render::UM_VIEW_FLING, vector_);
  }
  dragging_ = false;
}

void CVideoControl::wheelEvent(QWheelEvent* e) {
  e->accept();
  // Only the vertical wheel zooms; a horizontal scroll carries no step.
  const int delta = e->angleDelta().y();
  if (delta == 0) return;
  // One zoom step per notch's worth of delta: a mouse wheel sends 120 a
  // notch, a touchpad the same in many small parts. Turning back drops
  // what was gathered the other way.
  if ((delta > 0) != (wheelRemainder_ > 0)) wheelRemainder_ = 0;
  wheelRemainder_ = std::clamp(wheelRemainder_ + delta, -8 * kWheelNotch, 8 * kWheelNotch);
  while (std::abs(wheelRemainder_) >= kWheelNotch) {
    const int step = wheelRemainder_ > 0 ? kWheelNotch : -kWheelNotch;
    wheelRemainder_ -= step;
    platform::PostWindowMessage(parentWidget(), render::UM_VIEW_ZOOM, 0, -step);
  }
}

void CVideoControl::dragEnterEvent(QDragEnterEvent* e) {
  if (!platform::LocalFilesOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void CVideoControl::dragMoveEvent(QDragMoveEvent* e) {
  if (!platform::LocalFilesOf(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void CVideoControl::dropEvent(QDropEvent* e) {
  QStringList files = platform::LocalFilesOf(e->mimeData());
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  pendingDrop_ = std::move(files);
  lastDropHandle_ =
      lastDropHandle_ == std::numeric_limits<platform::LParam>::max() ? 1 : lastDropHandle_ + 1;
  pendingDropHandle_ = lastDropHandle_;
  platform::PostWindowMessage(parentWidget(), render::UM_VIDEO_DROPFILES, 0, pendingDropHandle_);
}

QStringList CVideoControl::DroppedFiles(platform::LParam drop) const {
  return drop != 0 && drop == pendingDropHandle_ ? pendingDrop_ : QStringList();
}

void CVideoControl::FinishDrop(platform::LParam drop) {
  if (drop == 0 || drop != pendingDropHandle_) return;
  pendingDrop_.clear();
  pendingDropHandle_ = 0;
}
