#pragma once
// CSliderCtrlEx, the seek bar of the player and of the preview pane: a thin
// line, blue as far as the drawn thumb x, with a thumb that shows only while
// the pointer is on the bar and for 2 seconds after it left. The owner sets
// the drawn thumb x from a percentage; a press or drag moves it too.
#include <QImage>

#include "platform/window_timers.h"
#include "skin/track_bar.h"

class CSliderCtrlEx : public skin::TrackBar {
  Q_OBJECT

 public:
  static constexpr int kThumbImage = 181;  // 26 x 18
  static constexpr int kHideTimer = 1;
  static constexpr int kHideDelayMs = 2000;

  explicit CSliderCtrlEx(QWidget* parent = nullptr);

  // The drawn thumb x becomes percent of the client width (0 for a negative
  // percent).
  void SetThumbPercent(int percent);

  int ThumbX() const { return thumbX_; }
  bool IsHovered() const { return hovered_; }
  bool IsDragging() const { return dragging_; }
  // Where image 181 is drawn while the thumb shows.
  QRect ThumbImageRect() const;
  QRect ChannelRect() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void ShowThumb();
  void OnTimer(int id);
  int ClampedX(int x) const;

  QImage thumb_;
  int thumbX_ = 0;
  bool hovered_ = false;
  bool dragging_ = false;
  platform::WindowTimers timers_;
};
