/*
 * Builds, places and paints the control bar and turns input into messages for the parent window.
 * Button clicks post straight from their connected handlers; slider movement comes in as
 * WM_HSCROLL through event() and WindowProc to OnScroll, which reads the slider and posts its
 * value. State comes back the other way through UpdatePlayButton, UpdateTimeDisplay, SetTotalTime
 * and ShowSoundOn, which change the display and post nothing themselves. Mute differs: ToggleMute
 * changes its flag and look at once and then tells the parent.
 */
#include "chrome/bottom_dlg.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "chrome/chrome_messages.h"
#include "chrome/panel_paint.h"
#include "chrome/time_text.h"
#include "player/player_notifications.h"
#include "skin/skin_image.h"
#include "skin/skin_messages.h"
#include "skin/skin_painter.h"

namespace {

constexpr int kMiddleImage = 161;
constexpr int kCentreImage = 314;
constexpr int kLeftEndImage = 185;
constexpr int kRightEndImage = 184;

// The play and stop buttons sit on the centre piece, the others on the
// stretched middle: pieces of the artwork at (x0, y0) or band 5 of 40.
constexpr skin::BackgroundSlice kPlaySlice{115, 5, 40};
// The x offsets follow from the layout: at width 640 the centre piece starts at 187, play at 302
// and stop at 344, which gives 115 and 157. Change LayoutControls or paintEvent and these must
// change too.
constexpr skin::BackgroundSlice kStopSlice{157, 5, 40};
constexpr skin::BackgroundSlice kMiddleSlice{0, 5, 40};

struct ImageSet {
  int normal, hover, pressed;
};
constexpr ImageSet kPlayLook{163, 164, 162};
constexpr ImageSet kPauseLook{215, 216, 214};
// kHoverFrameImage is a frame and not a second glyph, so buttons that use it also need
// SetFrameMode(true).
constexpr ImageSet kSoundOn{176, skin::kHoverFrameImage, 176};
constexpr ImageSet kMuted{190, skin::kHoverFrameImage, 190};

// The time texts' background: a gradient over the top 45 x 15 pixels of a
// 60 x 20 pattern, the rest left black.
QBrush TimeTextBrush() {
  QImage pattern(60, 20, QImage::Format_RGB32);
  pattern.fill(Qt::black);
  QPainter painter(&pattern);
  QLinearGradient shade(0, 0, 0, 15);
  shade.setColorAt(0, QColor::fromRgb(0xFF202020));
  shade.setColorAt(1, QColor::fromRgb(0xFF090909));
  painter.fillRect(QRect(0, 0, 45, 15), shade);
  return QBrush(pattern);
}

void SetLook(CButtonEx& button, ImageSet look, int background, skin::BackgroundSlice slice) {
  button.SetFrameImages(look.normal, look.hover, look.pressed, background, slice);
}

}  // namespace

CBOTTOMDLG::CBOTTOMDLG(QWidget* parent)
    : QWidget(parent),
      play_(this),
      stop_(this),
      vol_(this),
      openFile_(this),
      converter_(this),
      seek_(this),
      volume_(this),
      elapsed_(this),
      total_(this),
      textBrush_(TimeTextBrush()) {
  setObjectName(QString::number(kTemplateId));
  // Qt no longer clears the background, so paintEvent has to cover the whole bar; its first
  // fillRect does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  skin::LoadSkinImage(kMiddleImage, middle_);
  skin::LoadSkinImage(kCentreImage, centre_);
  skin::LoadSkinImage(kLeftEndImage, leftEnd_);
  skin::LoadSkinImage(kRightEndImage, rightEnd_);
  SetupButtons();

  seek_.setObjectName(QString::number(kSeekId));
  // Percent of the playing time; OnScroll holds back 100, so UM_SEEK carries 0 to 99.
  seek_.setRange(0, 100);
  volume_.setObjectName(QString::number(kVolumeId));
  volume_.setRange(0, kVolumeMaximum);
  volume_.setValue(kVolumeStart);
  volume_.SetVolumeImages(7, 40, kMiddleImage);
  SetupTimeText(elapsed_, kElapsedId);
  SetupTimeText(total_, kTotalId);
  // A focused button keeps arrows to itself (it moves the focus), so the
  // bar sees them first; the sliders pass them on to the bar.
  for (CButtonEx* button : {&play_, &stop_, &vol_, &openFile_, &converter_})
    button->installEventFilter(this);
  LayoutControls();
}

void CBOTTOMDLG::SetupButtons() {
  const struct {
    CButtonEx* button;
    int id;
  } ids[] = {{&play_, kPlayId}, {&stop_, kStopId}, {&vol_, kVolId},
             {&openFile_, kOpenDirId}, {&converter_, kConverterId}};
  for (const auto& b : ids) b.button->setObjectName(QString::number(b.id));

  SetLook(play_, kPlayLook, kCentreImage, kPlaySlice);
  SetLook(stop_, {167, skin::kHoverFrameImage, 167}, kCentreImage, kStopSlice);
  SetLook(vol_, kSoundOn, kMiddleImage, kMiddleSlice);
  SetLook(openFile_, {186, 187, 194}, kMiddleImage, kMiddleSlice);
  SetLook(converter_, {456, skin::kHoverFrameImage, 456}, kMiddleImage, kMiddleSlice);
  // The hover frame 132 goes behind the glyph; the others have hover art.
  stop_.SetFrameMode(true);
  vol_.SetFrameMode(true);
  converter_.SetFrameMode(true);
  openFile_.SetTooltip("Open file", true);
  converter_.SetTooltip("Converter", true);

  connect(&play_, &QAbstractButton::clicked, this, [this] { Post(chrome::UM_PLAY_PAUSE); });
  connect(&stop_, &QAbstractButton::clicked, this, [this] {
    Post(player::UM_PLAYER_EVENT, player::PackPlayerEvent({player::kNotifyStopped, 0}),
         player::kStopByUserInterface);
  });
  connect(&vol_, &QAbstractButton::clicked, this, [this] { ToggleMute(); });
  connect(&openFile_, &QAbstractButton::clicked, this, [this] { Post(chrome::UM_OPEN_FILE); });
  connect(&converter_, &QAbstractButton::clicked, this,
          [this] { Post(chrome::UM_OPEN_CONVERTER); });
}

void CBOTTOMDLG::SetupTimeText(QLabel& text, int id) {
  text.setObjectName(QString::number(id));
  text.setText(chrome::FormatPlaybackTime(0));
  text.setAlignment(Qt::AlignCenter);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);  // the 50 x 15 cell holds "00:00:00" at this size
  text.setFont(font);
  QPalette palette = text.palette();
  palette.setBrush(QPalette::Window, textBrush_);
  palette.setColor(QPalette::WindowText, Qt::white);
  text.setPalette(palette);
  // Without this a QLabel leaves its Window brush unpainted. The label is 50 wide and the gradient
  // 45, so the last five columns are black.
  text.setAutoFillBackground(true);
}

void CBOTTOMDLG::LayoutControls() {
  const int w = width();
  const int h = height();
  // k grows from 1 at width 640 to 1.5 at 960, in step with the volume bar's width, so that bar
  // ends about 120 pixels from the right edge. At 640 it starts at 450 and is 70 wide, at 960 it
  // starts at 735 and is 105 wide. Below 640 k stays 1 while the bar still shrinks.
  const double k = std::clamp(w / 640.0, 1.0, 1.5);
  play_.setGeometry((w - 35) / 2, 20, 30, 30);
  stop_.setGeometry((w - 55) / 2 + 52, 20, 30, 30);
  seek_.setGeometry(50, h - 55, w - 100, 15);
  vol_.setGeometry(static_cast<int>(w - 70 * k - 150), h - 34, 30, 30);
  openFile_.setGeometry(w - 105, h - 35, 34, 32);
  converter_.setGeometry(60, h - 35, 30, 30);
  volume_.setGeometry(static_cast<int>(w - 70 * k - 120), h - 32, w <= 960 ? w * 70 / 640 : 105,
                      25);
  elapsed_.setGeometry(0, 0, 50, 15);
  total_.setGeometry(w - 50, 0, 50, 15);
}

void CBOTTOMDLG::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CBOTTOMDLG::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  const int w = width();
  painter.fillRect(rect(), QColor::fromRgb(chrome::kWindowFill));
  // One column of the middle image is stretched across. The other pieces are drawn after it
  // because they overlap it: it runs from 38 to w - 32, under the left end's 54 pixels and the
  // right end's start at w - 35.
  skin::DrawSkinImage(painter, QRect(38, 15, w - 70, 40), middle_,
                      QRect(0, 0, 1, skin::SkinImageSize(middle_).height()));
  skin::DrawSkinImage(painter, QRect((w - 55) / 2 - 105, 15, 255, 40), centre_,
                      QRect(QPoint(0, 0), skin::SkinImageSize(centre_)));
  skin::DrawSkinImage(painter, QRect(0, 15, 54, 40), leftEnd_,
                      QRect(QPoint(0, 0), skin::SkinImageSize(leftEnd_)));
  skin::DrawSkinImage(painter, QRect(w - 35, 15, 35, 40), rightEnd_,
                      QRect(QPoint(0, 0), skin::SkinImageSize(rightEnd_)));
}

void CBOTTOMDLG::UpdatePlayButton(bool pauseLook) {
  pauseLook_ = pauseLook;
  SetLook(play_, pauseLook ? kPauseLook : kPlayLook, kCentreImage, kPlaySlice);
}

void CBOTTOMDLG::UpdateTimeDisplay(int percent, std::int64_t elapsedMs) {
  // A held thumb belongs to the user; moving it here would pull it out from under the pointer. The
  // text is updated either way.
  if (!seek_.IsDragging() && !seek_.IsPressed()) seek_.SetThumbPercent(percent);
  elapsed_.setText(chrome::FormatPlaybackTime(elapsedMs));
}

void CBOTTOMDLG::SetTotalTime(std::int64_t totalMs) {
  total_.setText(chrome::FormatPlaybackTime(totalMs));
}

void CBOTTOMDLG::ShowSoundOn() {
  muted_ = false;
  SetLook(vol_, kSoundOn, kMiddleImage, kMiddleSlice);
}

void CBOTTOMDLG::ToggleMute() {
  // Flipped first, since the look and the message both take the new value.
  muted_ = !muted_;
  SetLook(vol_, muted_ ? kMuted : kSoundOn, kMiddleImage, kMiddleSlice);
  Post(chrome::UM_MUTE, muted_ ? 1 : 0);
}

bool CBOTTOMDLG::event(QEvent* e) {
  return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
}

platform::LResult CBOTTOMDLG::WindowProc(unsigned message, platform::WParam, platform::LParam lParam) {
  if (message == skin::WM_HSCROLL) OnScroll(lParam);
  return 0;
}

// The parameter tells which slider moved; another id is ignored. The value is read from the slider
// itself, so it is the current one and not one stored in the message.
void CBOTTOMDLG::OnScroll(platform::LParam controlId) {
  if (controlId == kVolumeId) {
    Post(chrome::UM_VOLUME, kVolumeWParam, volume_.value());
    volume_.update();
  } else if (controlId == kSeekId) {
    // The end of the bar would seek past the last frame.
    if (seek_.value() != seek_.maximum()) Post(chrome::UM_SEEK, kSeekWParam, seek_.value());
  }
}

bool CBOTTOMDLG::IsNextFrameKey(const QEvent* event) const {
  // The type test must come first: the filter passes in events of many kinds, and the cast holds
  // just for key events. Auto-repeat sends further key presses, so a held key keeps posting.
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Right || key == Qt::Key_Down;
}

void CBOTTOMDLG::keyPressEvent(QKeyEvent* event) {
  if (IsNextFrameKey(event)) Post(chrome::UM_NEXT_FRAME);
  QWidget::keyPressEvent(event);
}

// The key then goes on to the control as usual.
bool CBOTTOMDLG::eventFilter(QObject* watched, QEvent* event) {
  if (IsNextFrameKey(event)) Post(chrome::UM_NEXT_FRAME);
  return QWidget::eventFilter(watched, event);
}

// Enter and leave post the same message without parameters, so the receiver has to find out for
// itself where the pointer is.
void CBOTTOMDLG::enterEvent(QEnterEvent*) { Post(chrome::UM_BOTTOM_HOVER); }
void CBOTTOMDLG::leaveEvent(QEvent*) { Post(chrome::UM_BOTTOM_HOVER); }

void CBOTTOMDLG::Post(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  platform::PostWindowMessage(parentWidget(), message, wParam, lParam);
}
