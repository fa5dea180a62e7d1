/*
 * Paints a volume bar in layers: background slice, track, level, thumb. ChannelRect applies the
 * level's own width formula to both ends of the range, so the base class maps the pointer to the
 * same place where the level is drawn.
 */
#include "skin/slider_volume.h"

#include "skin/background_slice.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"
#include "skin/slider_math.h"

namespace {

constexpr QRgb kTrack = 0xFF31373D;
constexpr QRgb kLevel = 0xFF0D55E7;
constexpr int kTrackY = 11;
constexpr int kTrackHeight = 3;
constexpr int kLevelHeight = 2;
constexpr int kTrackShorter = 18;  // the track is the width less this
constexpr int kThumbSize = 8;
constexpr int kThumbY = 8;

}  // namespace

CSliderVolume::CSliderVolume(QWidget* parent) : skin::TrackBar(parent) {
  setFocusPolicy(Qt::NoFocus);
  skin::LoadSkinImage(kThumbImage, thumb_);
}

void CSliderVolume::SetVolumeImages(int y0, int n, int background) {
  // Cleared first because LoadSkinImage leaves its target alone on failure, and the old picture
  // would stay.
  background_ = QImage();
  if (background != 0) skin::LoadSkinImage(background, background_);
  thumb_ = QImage();
  skin::LoadSkinImage(kThumbImage, thumb_);
  y0_ = y0;
  n_ = n;
  update();
}

int CSliderVolume::LevelWidth() const { return skin::VolumeLevelWidth(value(), width()); }

QRect CSliderVolume::ChannelRect() const {
  // With range 0..50 and width 98 the channel starts at x 7 and is 47 pixels wide.
  const int start = skin::VolumeLevelWidth(minimum(), width());
  const int end = skin::VolumeLevelWidth(maximum(), width());
  return {kLevelLeft + start, 0, end - start, height()};
}

QRect CSliderVolume::ThumbRect() const {
  return {kLevelLeft + LevelWidth() - kThumbSize / 2, kThumbY, kThumbSize, kThumbSize};
}

void CSliderVolume::focusInEvent(QFocusEvent* event) {
  // The NoFocus policy doesn't stop setFocus(), which the base class calls on a press, so focus is
  // handed on here.
  if (parentWidget()) parentWidget()->setFocus();
  skin::TrackBar::focusInEvent(event);
}

void CSliderVolume::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  const QRect source =
      skin::VolumeBackgroundSource(skin::SkinImageSize(background_), size(), y0_, n_);
  skin::DrawSlice(painter, rect(), background_, source);
  painter.fillRect(QRect(kLevelLeft, kTrackY, width() - kTrackShorter, kTrackHeight),
                   QColor::fromRgba(kTrack));
  // One row lower than the track is high, this leaves the track's bottom row visible under the
  // level.
  painter.fillRect(QRect(kLevelLeft, kTrackY, LevelWidth(), kLevelHeight),
                   QColor::fromRgba(kLevel));
  skin::DrawSkinImage(painter, ThumbRect(), thumb_,
                      QRect(QPoint(0, 0), skin::SkinImageSize(thumb_)));
}
