#include "render/video_control.h"

#include <QPainter>

CVideoControl::CVideoControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(kControlId));
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
}

QPaintEngine* CVideoControl::paintEngine() const {
  return stillImage_ ? QWidget::paintEngine() : nullptr;
}

void CVideoControl::ShowStillImage(const QImage* image) {
  stillImage_ = image && !image->isNull() ? image : nullptr;
  setAttribute(Qt::WA_PaintOnScreen, stillImage_ == nullptr);
  update();
}

void CVideoControl::paintEvent(QPaintEvent*) {
  if (!stillImage_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), *stillImage_);
}
