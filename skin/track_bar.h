#pragma once
// What the seek bar and the volume bar share: a track bar's value model
// (QAbstractSlider's range and position) moved by the left mouse button,
// reporting to the parent window with posted WM_HSCROLL messages:
// TB_THUMBTRACK whenever a press or drag changes the position, and
// TB_THUMBPOSITION once at release when it changed during the press.
// Keys and the wheel are left to the parent window.
#include <QAbstractSlider>
#include <QRect>

namespace skin {

class TrackBar : public QAbstractSlider {
  Q_OBJECT

 public:
  bool IsPressed() const { return pressed_; }
  // Where the pointer maps onto minimum..maximum.
  virtual QRect ChannelRect() const = 0;

 protected:
  explicit TrackBar(QWidget* parent);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Moves the position under the pointer; posts TB_THUMBTRACK when it
  // changed.
  void ApplyPointer(int x);

  bool pressed_ = false;
  bool changed_ = false;
};

}  // namespace skin
