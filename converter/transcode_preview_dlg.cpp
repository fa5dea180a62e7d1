#include "converter/transcode_preview_dlg.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "chrome/time_text.h"
#include "converter/converter_messages.h"
#include "converter/preview_turn.h"
#include "converter/refusal_texts.h"
#include "platform/dialog_service.h"
#include "player/post_notification.h"
#include "render/shape_model.h"
#include "render/video_surface_messages.h"
#include "skin/skin_messages.h"
#include "skin/skin_painter.h"

using converter::UM_PREVIEW_PLAY_PAUSE;
using converter::UM_PREVIEW_SEEK;
using player::PlayerEvent;

namespace {

constexpr QRgb kPaneFill = 0xFFEDEDED;
constexpr QRgb kFrameColour = 0xFFB1B1B1;
constexpr int kSliderThumb = 13;
constexpr int kLabelFontPixels = 14;
constexpr int kLabelWidth = 50;
const char* const kLabelFontFamily = "新宋体";

const char* const kNotQualifiedText = kNotQualifiedCameraText;
const char* const kOpenFailedText =
    "OpenGL2.0 is required. Please upgrade the driver of video card.";
const char* const kZeroTime = "00:00:00";

// Play look and pause look of the play button (normal, hover, pressed).
struct ButtonLook {
  int normal, hover, pressed;
};
constexpr ButtonLook kPlayLook{163, 164, 162};
constexpr ButtonLook kPauseLook{215, 216, 214};

// LayoutPreview and paintEvent share this, so the black area lies exactly under the video surface.
// A pane 400 high gives 320 + 18 = 338.
int VideoAreaHeight(int h) { return h * 4 / 5 + 18; }

// The labels' font: the face asked for at 14 pixels, or, where the machine
// lacks it, a fallback made small enough that "00:00:00" fits the
// labels' 50 pixels.
QFont LabelFont() {
  QFont font(kLabelFontFamily);
  font.setFamilies({kLabelFontFamily, "DejaVu Sans Condensed", "DejaVu Sans"});
  font.setStyleStrategy(QFont::PreferAntialias);
  for (int pixels = kLabelFontPixels; pixels > 8; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("00:00:00")) <= kLabelWidth) break;
  }
  return font;
}

void Post(QObject* target, unsigned message, platform::LParam lParam = 0) {
  platform::PostWindowMessage(target, message, 0, lParam);
}

}  // namespace

void NotifyPreviewPane(CMediaPlayer* core, int kind, int a, std::int32_t b,
                       std::uint32_t generation) {
  // The extra value marks a stop as the end of the media, so OnPlayerEvent can tell it from one
  // that RequestStop posted.
  player::PostNotificationToOwner(core, kind, a, b, generation, converter::kPreviewEndOfMedia);
}

CTranscodePreviewDlg::CTranscodePreviewDlg(QWidget* parent)
    : QWidget(parent),
      view_(this, {render::SurfaceRole::kPreviewPane, NotifyPreviewPane, kStillRedrawMs}),
      playButton(this),
      startLabel(kZeroTime, this),
      endLabel(kZeroTime, this),
      rangeSlider(this) {
  setObjectName(QString::number(kTemplateId));
  setAttribute(Qt::WA_OpaquePaintEvent);

  ShowPlayLook();
  playButton.setObjectName(QString::number(kPlayButtonId));
  connect(&playButton, &QAbstractButton::clicked, this, [this] { OnPlayButton(); });

  view_.Surface().setObjectName(QString::number(kVideoSurfaceId));
  view_.Surface().hide();  // until a file opens; the pane paints the area black
  view_.Surface().installEventFilter(this);

  const QFont labelFont = LabelFont();
  for (QLabel* label : {&startLabel, &endLabel}) {
    label->setFont(labelFont);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kPaneFill));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
  }
  startLabel.setObjectName(QString::number(kStartLabelId));
  endLabel.setObjectName(QString::number(kEndLabelId));

  rangeSlider.setObjectName(QString::number(kRangeSliderId));
  rangeSlider.setGeometry(20, 40, 240, 20);
  rangeSlider.SetImages(434, 435, 436);
  rangeSlider.SetThumbSize(kSliderThumb);
  rangeSlider.SetMin(0);
  rangeSlider.SetMax(100);
  rangeSlider.SetLeft(0);
  rangeSlider.SetRight(100);
  rangeSlider.show();
  rangeSlider.setEnabled(false);
  playButton.setEnabled(false);
}

CTranscodePreviewDlg::~CTranscodePreviewDlg() {
  // The engine stops drawing into the surface and posting here before
  // either goes.
  view_.ReleaseEngine();
}

void CTranscodePreviewDlg::LayoutPreview() {
  const int w = width();
  const int h = height();
  const int a = VideoAreaHeight(h);
  view_.Surface().setGeometry(13, 20, w - 26, a);
  playButton.setGeometry(w / 2 - 9, h - 20, 18, 16);
  rangeSlider.setGeometry(13, a + 22, w - 26, 16);
  startLabel.setGeometry(13, h - 18, kLabelWidth, 14);
  endLabel.setGeometry(w - 64, h - 18, kLabelWidth + 1, 14);
  update();
}

bool CTranscodePreviewDlg::event(QEvent* e) {
  return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
}

platform::LResult CTranscodePreviewDlg::WindowProc(unsigned message, platform::WParam wParam,
                                                   platform::LParam lParam) {
  switch (message) {
    // The pane's own.
    case UM_PREVIEW_PLAY_PAUSE: OnPlayPause(); break;
    case UM_PREVIEW_SEEK: OnSeek(lParam); break;
    // The player core's.
    case player::UM_PLAYER_EVENT: OnPlayerEvent(player::UnpackPlayerEvent(wParam), lParam); break;
    case player::UM_POSITION: OnPosition(player::UnpackPlayerEvent(wParam), lParam); break;
    // The range slider's.
    case skin::UM_RANGE_CHANGED: OnRangeChanged(wParam, lParam); break;
    // The video surface's.
    case render::UM_FRAME_DRAWN: OnFrameDrawn(); break;
    case render::UM_VIEW_DRAG: view_.OnViewDrag(render::UM_VIEW_DRAG.Unpack(lParam)); break;
    case render::UM_VIEW_FLING: view_.OnViewFling(render::UM_VIEW_FLING.Unpack(lParam)); break;
    case render::UM_VIEW_ZOOM: view_.OnViewZoom(lParam); break;
    // A still is drawn again at once; a paused video's picture is redrawn
    // by the engine on its video thread, which keeps the GL context.
    case render::UM_VIDEO_EXPOSED:
      if (still) view_.RedrawStill();
      break;
    // A drop on the preview opens nothing: the converter chooses its file
    // with Add.
    case render::UM_VIDEO_DROPFILES: view_.Surface().FinishDrop(lParam); break;
    default: break;
  }
  return 0;
}

// ---- Opening and playback -------------------------------------------------

void CTranscodePreviewDlg::OpenPreview(const QString& newPath, bool newStill) {
  still = newStill;
  // The stop is posted ahead of the play/pause below, so the old file has stopped by the time
  // OnPlayPause looks at the player's state and opens the new one.
  if (!path.isEmpty()) RequestStop();
  path = newPath;
  awaitingFirstFrame = true;
  seekOnFirstFrame = 0;
  rangeStart = 0;
  rangeEnd = 100;
  // The new file's length is unknown until it plays.
  mediaLength = kUnknownLength;
  startLabel.setText(kZeroTime);
  previewPosition = 0;
  rangeSlider.SetLeft(0);
  rangeSlider.SetRight(100);
  rangeSlider.SetPosition(std::clamp(rangeSlider.Position(), 0, 100));
  if (still) {
    rangeSlider.setEnabled(false);
    endLabel.setText(kZeroTime);
  }
  Post(this, UM_PREVIEW_PLAY_PAUSE);
}

bool CTranscodePreviewDlg::IsTimerRunning(int id) const {
  return id == kTimerStillRedraw ? view_.IsRedrawingStill() : timers_.IsRunning(id);
}

void CTranscodePreviewDlg::ReleasePlayback() {
  timers_.KillTimer(kTimerPosition);
  view_.StopStillRedraw();
  view_.ReleaseEngine();
  previewPosition = 0;
  ShowPlayLook();
}

void CTranscodePreviewDlg::RequestStop() {
  // Generation 0 passes IsCurrent whatever file is open, and the request value keeps OnPlayerEvent
  // from opening the file again as it does at the end of the media.
  platform::PostWindowMessage(this, player::UM_PLAYER_EVENT,
                              player::PackPlayerEvent({player::kNotifyStopped, 0}),
                              converter::kPreviewStopRequest);
}

void CTranscodePreviewDlg::OnPlayPause() {
  if (path.isEmpty()) return;
  // A pause or play asked for before the first picture replaces the pause
  // that waits for it.
  pauseOnDrawnFrame = false;
  switch (view_.State()) {
    case Idle:
    case Stopped:
      StartPlayback();
      break;
    case Playing:
      view_.Pause();
      rangeSlider.show();
      rangeSlider.setEnabled(!still);
      break;
    case Paused:
      view_.Play();
      rangeSlider.show();
      break;
    case Opened:
      break;
  }
}

void CTranscodePreviewDlg::StartPlayback() {
  if (view_.PrepareSource(still, path) != 0) {
    platform::Dialogs().MessageBox(this, {kNotQualifiedText, QString()});
    return;
  }
  // The held camera's turn depends on the kind of file, known from here.
  ShowTurn();
  // An opened still image is redrawn on the view's timer.
  if (!view_.Open(path, still)) {
    platform::Dialogs().MessageBox(this, {kOpenFailedText, QString()});
    return;
  }
  if (still) {
    playButton.setEnabled(false);
  } else {
    // The previous playback is stopped: every frame counted from here on
    // belongs to this one.
    framesDrawnAtOpen = view_.FramesDrawn();
    pauseOnDrawnFrame = false;
    view_.Play();
  }
  view_.Surface().show();
  rangeSlider.show();
}

bool CTranscodePreviewDlg::IsCurrent(PlayerEvent event) const {
  return event.generation == 0 || event.generation == view_.OpenGeneration();
}

void CTranscodePreviewDlg::OnPlayerEvent(PlayerEvent event, platform::LParam lParam) {
  if (!IsCurrent(event)) return;
  switch (event.kind) {
    case player::kNotifyPlaying:
      OnPlaying(lParam);
      break;
    case player::kNotifyPaused:
      ShowPlayLook();
      seekWhenRedrawn = seekOnFirstFrame > 0;
      break;
    case player::kNotifyStopped:
      if (lParam == converter::kPreviewEndOfMedia) OnEndOfMedia();
      OnStopped();
      break;
    default:
      break;
  }
}

void CTranscodePreviewDlg::OnPlaying(platform::LParam lengthMs) {
  timers_.SetTimer(kTimerPosition, kPositionMs);
  ShowPauseLook();
  if (!awaitingFirstFrame) return;
  awaitingFirstFrame = false;
  playButton.setEnabled(true);
  // The event carries 32 bits of the length; the core's own is 64.
  const std::int64_t length = std::max<std::int64_t>(view_.Duration(), lengthMs);
  if (length > 0) {
    mediaLength = length;
    rangeEnd = 100;
    endLabel.setText(chrome::FormatPlaybackTime(mediaLength));
    pauseOnDrawnFrame = true;
    PauseIfAFrameWasDrawn();
  } else {
    SeekOnceDrawn();
  }
}

// The engine shows the first picture of a video only if it is still
// playing when that picture is due: paused at the Playing event, the
// surface never got one and showed whatever the screen held under it. So
// the pane pauses once the renderer has drawn and swapped a frame of this
// open; the engine then keeps redrawing that picture while paused.
void CTranscodePreviewDlg::PauseIfAFrameWasDrawn() {
  if (!pauseOnDrawnFrame || view_.State() != Playing) return;
  if (view_.FramesDrawn() <= framesDrawnAtOpen) return;
  pauseOnDrawnFrame = false;
  OnPlayPause();
}

// A file opened again at the end of its media goes to the left marker once
// it shows a picture and the engine has paused and redrawn it (a seek the
// engine meets still playing goes on a frame or two past the marker; one
// sent at the Paused event itself, before the video output has taken the
// pause, was seen to show a neighbouring frame, or to leave the output
// drawing nothing more): sought while paused, the engine draws the frame
// there.
void CTranscodePreviewDlg::SeekOnceDrawn() {
  if (seekOnFirstFrame > 0) view_.Seek(seekOnFirstFrame);
  seekOnFirstFrame = 0;
}

// The file opens again at the left marker and pauses there.
void CTranscodePreviewDlg::OnEndOfMedia() {
  if (!still) rangeSlider.SetPosition(100);
  awaitingFirstFrame = true;
  // Play/pause is posted first, because OnSeek does nothing while the player is idle. With the
  // left marker at 20, OnSeek then stores 20 in seekOnFirstFrame and OnPlaying applies it.
  Post(this, UM_PREVIEW_PLAY_PAUSE);
  Post(this, UM_PREVIEW_SEEK, rangeStart);
}

void CTranscodePreviewDlg::OnStopped() {
  view_.Stop();  // and a still image's redraws
  pauseOnDrawnFrame = false;
  seekWhenRedrawn = false;
  previewPosition = 0;
  timers_.KillTimer(kTimerPosition);
  ShowPlayLook();
}

// Playback stops at the right marker and goes back to the left one. Only
// a playing video is paused: a position that was queued before the pause
// must not start it again.
void CTranscodePreviewDlg::OnPosition(PlayerEvent event, platform::LParam percent) {
  if (!IsCurrent(event)) return;
  const PlayerState state = view_.State();
  if ((state != Playing && state != Paused) || percent == 0) return;
  previewPosition = static_cast<int>(percent);
  if (state == Playing && previewPosition >= rangeEnd) {
    OnPlayPause();
    OnSeek(rangeStart);
  }
}

void CTranscodePreviewDlg::OnSeek(platform::LParam percent) {
  if (view_.State() == Idle) return;
  previewPosition = static_cast<int>(percent);
  // The engine ignores a position given before the media plays, or meets
  // it while playing: a file opened again at the left marker is sought
  // once it has paused on its first picture.
  if (awaitingFirstFrame) {
    seekOnFirstFrame = previewPosition;
    return;
  }
  view_.Seek(static_cast<int>(percent));
}

void CTranscodePreviewDlg::OnPlayButton() {
  if (path.isEmpty()) return;
  // Dragging the right marker leaves the position on it, and playing from there would pause again
  // at the next report. The seek is queued first so that playback begins at the left marker.
  if (previewPosition >= rangeEnd) Post(this, UM_PREVIEW_SEEK, rangeStart);
  Post(this, UM_PREVIEW_PLAY_PAUSE);
}

void CTranscodePreviewDlg::OnRangeChanged(platform::WParam id, platform::LParam which) {
  if (static_cast<int>(id) != skin::ControlId(&rangeSlider)) return;
  if (view_.State() == Playing && which != skin::kRangeClicked) Post(this, UM_PREVIEW_PLAY_PAUSE);
  switch (which) {
    case skin::kRangeLeftChanged:
      rangeStart = rangeSlider.Left();
      Post(this, UM_PREVIEW_SEEK, rangeStart);
      startLabel.setText(TimeAt(rangeStart));
      break;
    case skin::kRangeRightChanged:
      rangeEnd = rangeSlider.Right();
      Post(this, UM_PREVIEW_SEEK, rangeEnd);
      endLabel.setText(TimeAt(rangeEnd));
      break;
    case skin::kRangeClicked:
      Post(this, UM_PREVIEW_SEEK, rangeSlider.ClickedValue());
      return;
    default:
      return;
  }
  if (QWidget* owner = parentWidget()) Post(owner, converter::UM_REFRESH_OUTPUT);
}

QString PreviewTimeAt(std::int64_t lengthMs, int percent) {
  // Multiplying first keeps the milliseconds: 50 percent of 12345 gives 6172, while dividing first
  // would give 6150. The product is 64 bits wide.
  return chrome::FormatPlaybackTime(lengthMs * percent / 100);
}

QString CTranscodePreviewDlg::TimeAt(int percent) const {
  return PreviewTimeAt(mediaLength, percent);
}

// ---- The level tool ---------------------------------------------------------

void CTranscodePreviewDlg::SetLevel(const stitch::ViewAngles& turn) {
  level_ = turn;
  ShowTurn();
}

void CTranscodePreviewDlg::SetRotation(int degrees) {
  rotation_ = degrees;
  ShowTurn();
}

stitch::ViewAngles CTranscodePreviewDlg::ShownTurn() const {
  if (!levelTool_ && !stitch::turns(level_)) return {};
  return converter::PreviewTurn(view_.Core().CameraType(), rotation_, level_);
}

void CTranscodePreviewDlg::ShowTurn() { view_.SetTurn(ShownTurn()); }

void CTranscodePreviewDlg::SetLevelTool(bool on) {
  levelTool_ = on;
  levelDrag_.reset();
  ShowTurn();
  // The centre mark in the middle: a camera file's view starts to the side.
  if (on) view_.FaceForward();
  view_.ShowLevelGuides(on);
}

bool CTranscodePreviewDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == &view_.Surface() && levelTool_ && OnLevelToolMouse(e)) return true;
  return QWidget::eventFilter(watched, e);
}

// The current view's camera: its field of view, and where its eye sits
// relative to the sphere the picture is on (the first vertex is on it).
converter::LevelDragView CTranscodePreviewDlg::LevelDragViewNow() const {
  converter::LevelDragView geometry{view_.Surface().width(), view_.Surface().height(), 0.0, 0.0};
  const COpenglRender* renderer = view_.Renderer();
  if (!renderer) return geometry;
  geometry.fovDegrees = renderer->CurrentFov();
  renderer->InspectModel(renderer->State().currentMode, [&](const CShapeModel& model) {
    if (model.positions.size() < 3) return;
    const double radius =
        std::hypot(model.positions[0], model.positions[1], model.positions[2]);
    if (radius > 0.0) geometry.eyeDistance = std::abs(static_cast<double>(model.eyeZ)) / radius;
  });
  return geometry;
}

// The surface's left-button drag turns the picture; Shift makes it a roll
// (pressed or released during the drag, the drag goes on from there). The
// surface sees none of it, so the view does not look round meanwhile.
bool CTranscodePreviewDlg::OnLevelToolMouse(QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(e);
  const converter::SurfacePoint at{mouse->position().x(), mouse->position().y()};
  const converter::LevelDragKind kind = (mouse->modifiers() & Qt::ShiftModifier)
                                            ? converter::LevelDragKind::kRoll
                                            : converter::LevelDragKind::kForwardAndPitch;
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) return true;
      levelDrag_.emplace(kind, level_, at, LevelDragViewNow());
      return true;
    case QEvent::MouseMove:
      if (!levelDrag_ || !(mouse->buttons() & Qt::LeftButton)) return true;
      if (levelDrag_->Kind() != kind) levelDrag_.emplace(kind, level_, at, LevelDragViewNow());
      emit LevelDragged(levelDrag_->TurnAt(at));
      return true;
    default:
      if (mouse->button() == Qt::LeftButton) levelDrag_.reset();
      return true;
  }
}

// ---- Timers, navigation and painting ----------------------------------------

void CTranscodePreviewDlg::OnTimer(int id) {
  switch (id) {
    case kTimerPosition:
      if (!still)
        rangeSlider.SetPosition(
            std::clamp(previewPosition, rangeSlider.Left(), rangeSlider.Right()));
      break;
    default:
      break;
  }
}

void CTranscodePreviewDlg::OnFrameDrawn() {
  view_.OnFrameDrawn();
  PauseIfAFrameWasDrawn();
  if (seekWhenRedrawn && view_.State() == Paused) {
    seekWhenRedrawn = false;
    SeekOnceDrawn();
  }
}

void CTranscodePreviewDlg::ShowPlayLook() {
  playButton.SetImages(QBrush(QColor::fromRgb(kPaneFill)), kPlayLook.normal, kPlayLook.hover,
                       kPlayLook.pressed);
}

void CTranscodePreviewDlg::ShowPauseLook() {
  playButton.SetImages(QBrush(QColor::fromRgb(kPaneFill)), kPauseLook.normal, kPauseLook.hover,
                       kPauseLook.pressed);
}

void CTranscodePreviewDlg::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  {
    skin::CArcMemDC painter(this, rect());
    painter.fillRect(rect(), QColor::fromRgb(kPaneFill));
    painter.fillRect(QRect(13, 20, w - 26, VideoAreaHeight(h)), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kFrameColour), 1));
    painter.setBrush(Qt::NoBrush);
    // Arcs start at GDI+ angles (clockwise from the x axis); Qt counts
    // anticlockwise in sixteenths of a degree.
    auto arc = [&](int x, int y, int startDegrees) {
      painter.drawArc(QRectF(x, y, 20, 20), -startDegrees * 16, -90 * 16);
    };
    arc(w - 23, 10, 270);
    arc(3, 10, 180);
    arc(w - 23, h - 23, 0);
    arc(3, h - 23, 90);
    painter.drawLine(QPointF(13, 10), QPointF(w - 13, 10));
    painter.drawLine(QPointF(13, h - 3), QPointF(w - 13, h - 3));
    painter.drawLine(QPointF(3, 18), QPointF(3, h - 13));
    painter.drawLine(QPointF(w - 3, 18), QPointF(w - 3, h - 13));
  }
  if (still) view_.RedrawStill();
}
