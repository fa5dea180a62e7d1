#pragma once
// CVideoControl, the video surface (control 1049): a native X11 child
// window that the media engine or the OpenGL renderer draws into. Qt must
// never paint it, or it would draw over the picture.
#include <QImage>
#include <QWidget>

class CVideoControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kControlId = 1049;
  explicit CVideoControl(QWidget* parent = nullptr);
  // Null while the engine or the renderer draws; Qt's own engine while a
  // still image is shown without OpenGL.
  QPaintEngine* paintEngine() const override;

  // Shows image stretched over the surface (a still image on a machine
  // without OpenGL 2.0); null gives the surface back to external drawing.
  // The image must outlive its showing.
  void ShowStillImage(const QImage* image);
  const QImage* StillImage() const { return stillImage_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* stillImage_ = nullptr;
};
