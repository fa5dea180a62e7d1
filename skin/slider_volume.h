#pragma once
// CSliderVolume, the player's volume bar: a background continued from the
// bottom bar's artwork, a grey track, a blue level position x width x 47 /
// 4900 pixels wide and the small round thumb 305 at the end of the level.
// It never keeps the keyboard focus: the parent window takes it.
#include <QImage>

#include "skin/track_bar.h"

class CSliderVolume : public skin::TrackBar {
  Q_OBJECT

 public:
  static constexpr int kThumbImage = 305;  // 11 x 11, drawn 8 x 8
  static constexpr int kLevelLeft = 7;

  explicit CSliderVolume(QWidget* parent = nullptr);

  // Background image id (0 for none) drawn as band y0 of n (y0 0: its first
  // column) behind the bar; the thumb image is loaded again.
  void SetVolumeImages(int y0, int n, int background);

  int LevelWidth() const;
  // The thumb follows the level's end; the channel spans the level's
  // travel, so a click lands the level's end under the pointer.
  QRect ThumbRect() const;
  QRect ChannelRect() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QImage thumb_;
  QImage background_;
  int y0_ = 0;
  int n_ = 0;
};
