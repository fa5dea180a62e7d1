#include "render/video_control.h"

CVideoControl::CVideoControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(kControlId));
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
}
