#pragma once
// CVideoControl, the video surface (control 1049): a native X11 child
// window that the media engine or the OpenGL renderer draws into. Qt must
// never paint it, or it would draw over the picture.
#include <QWidget>

class CVideoControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kControlId = 1049;
  explicit CVideoControl(QWidget* parent = nullptr);
  QPaintEngine* paintEngine() const override { return nullptr; }
};
