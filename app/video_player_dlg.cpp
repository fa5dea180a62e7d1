#include "app/video_player_dlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/application_names.h"
#include "app/notify_player_window.h"
#include "app/player_menu.h"
#include "app/user_folder.h"
#include "converter/composite_dlg.h"
#include "converter/converter_messages.h"
#include "converter/refusal_texts.h"
#include "converter/source_check.h"
#include "chrome/chrome_messages.h"
#include "chrome/panel_paint.h"
#include "platform/dropped_files.h"
#include "platform/dialog_service.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "platform/trace.h"
#include "player/media_files.h"
#include "render/video_surface_messages.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"

using player::PlayerEvent;

// The float panel's hover and the video surface's top strip are one cue;
// the converter's Min and the caption bar's are one request.
static_assert(chrome::UM_FLOAT_HOVER == render::UM_VIDEO_POINTER_TOP);
static_assert(chrome::UM_MINIMIZE == converter::UM_MINIMIZE_OWNER);

const char* const CVideoPlayerDlg::kOpenFilter = kMediaFilesFilter;

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 597;
constexpr int kCaptionHeight = 30;
constexpr int kBottomBand = 55;  // the bottom bar's height below the picture
constexpr int kFloatBandBottom = 60;
constexpr int kProgressMs = 500;
constexpr int kHideDelayMs = 3000;
constexpr int kStillRedrawMs = 25;
constexpr int kLevelBoxMargin = 16;
// Time a window manager has to answer a maximise before the window fits
// itself to the screen (a bare X server never answers).
constexpr int kMaximizeAnswerMs = 300;

const char* const kNotQualifiedText = kNotQualifiedCameraText;
const char* const kOpenFailedText =
    "OpenGL2.0 is required. Please upgrade the driver of video card.";

// Only the press counts; a release passes through. In a QDialog, Escape would otherwise reject the
// dialog and Enter press its default button.
bool IsSwallowedKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
      return true;
    default:
      return false;
  }
}

// The refusal of a file that cannot be read at all, with the system's
// reason; empty when it can be read.
QString ReadProblemText(const QString& path) {
  // A path that does not convert also gives the empty text, so CheckAndStart() goes on and leaves
  // the verdict to PreparePanoramaSource().
  bool converted = false;
  const std::string narrow = platform::ToUtf8(path, &converted);
  return converted ? QString::fromStdString(SourceReadProblemText(narrow)) : QString();
}

// The refusal of a JPEG cut short or with corrupt data; empty when intact.
QString StillDamageText(const QString& path) {
  bool converted = false;
  const std::string narrow = platform::ToUtf8(path, &converted);
  return converted ? QString::fromStdString(PhotoDamageText(narrow)) : QString();
}

// The refusal of an MP4 cut short or without its index; empty when whole.
QString VideoDamageRefusal(const QString& path) {
  bool converted = false;
  const std::string narrow = platform::ToUtf8(path, &converted);
  return converted ? QString::fromStdString(VideoDamageText(narrow)) : QString();
}

// The text after the last separator, the whole text when there is none.
QString FileTitle(const QString& path) {
  return platform::DisplayText(path.mid(path.lastIndexOf('/') + 1));
}

// The window manager's title names the file the caption bar names.
void ShowFileTitle(CCaptionDlg& captionBar, QWidget& window, const QString& title) {
  captionBar.SetFileTitle(title);
  window.setWindowTitle(PlayerWindowTitle(title));
}

// Expects at least one edge, as an empty set would come out as the vertical cursor. Top-left and
// bottom-right share the falling diagonal; left with bottom, or right with top, gives
// SizeBDiagCursor.
Qt::CursorShape ResizeCursor(Qt::Edges edges) {
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    const bool falling = (edges & Qt::LeftEdge) == 0 ? (edges & Qt::BottomEdge) != 0
                                                    : (edges & Qt::TopEdge) != 0;
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

CVideoPlayerDlg::CVideoPlayerDlg()
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint),
      captionBar(this),
      bottomBar(this),
      floatPanel(this),
      view_(this, {render::SurfaceRole::kPlayerWindow, NotifyPlayerWindow, kStillRedrawMs}) {
  setObjectName(QString::number(kTemplateId));
  icon = QIcon(":/icons/464.png");
  skin::LoadSkinImage(kIdlePicture, idlePicture_);
  m_nThemeid = kThemeId;
  platform::Trace("m_nThemeid=%d\n", m_nThemeid);
  pictureMenu_ = BuildPlayerMenu(this, {.level = [this] { OnLevel(); }});
  connect(&levelBox_.Fields(), &LevelFields::AnglesChanged, this,
          [this] { view_.SetTurn(levelBox_.Fields().Angles()); });
  OnInitDialog();
}

CVideoPlayerDlg::~CVideoPlayerDlg() {
  qApp->removeEventFilter(this);
  // The engine must stop drawing into the video surface and posting to this
  // window before either is destroyed.
  view_.ReleaseEngine();
}

bool CVideoPlayerDlg::OnInitDialog() {
  setMinimumSize(kWindowWidth, kWindowHeight);
  setGeometry(0, 0, kWindowWidth, kWindowHeight);
  setWindowIcon(icon);
  setWindowTitle(PlayerWindowTitle(QString()));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // A drop on the window itself (the idle window, where the video surface
  // is hidden) opens the file too.
  setAcceptDrops(true);

  view_.Surface().hide();

  captionBar.show();
  bottomBar.show();
  floatPanel.hide();

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  initialised_ = true;
  RecalcLayout();

  userFolder = ResolveUserFolder(platform::TempDirectory());
  // Enter, Escape and Space never reach the dialog's default handling; the
  // border zones reach over the panels.
  qApp->installEventFilter(this);
  return true;
}

void CVideoPlayerDlg::RecalcLayout() {
  if (!initialised_) return;
  const int w = width();
  const int h = height();
  view_.Surface().setGeometry(0, kCaptionHeight, w, h - 85);
  captionBar.setGeometry(1, 1, w - 2, kCaptionHeight);
  PlaceFloatPanel();
  bottomBar.setGeometry(1, h - 56, w - 2, kBottomBand);
  update();
}

// The panel is a window of its own, so it takes screen coordinates from geometry() and has to be
// placed again after a move or a resize.
void CVideoPlayerDlg::PlaceFloatPanel() {
  floatPanel.setGeometry(geometry().left(), geometry().top() + 29, width(), CFloatDlg::kHeight);
  floatPanel.LayoutButtons();
}

bool CVideoPlayerDlg::IsTimerRunning(int id) const {
  return id == kTimerStillRedraw ? view_.IsRedrawingStill() : timers_.IsRunning(id);
}

bool CVideoPlayerDlg::PlaybackEnded() const {
  std::lock_guard lock(positionLock);
  return playbackEnded;
}

int CVideoPlayerDlg::PositionPercent() const {
  std::lock_guard lock(positionLock);
  return positionPercent;
}

void CVideoPlayerDlg::OpenAtStart(const QString& path) {
  currentPath = path;
  isStill = IsStillImageFile(path);
  platform::PostWindowMessage(this, chrome::UM_PLAY_PAUSE, 0, 0);
}

bool CVideoPlayerDlg::event(QEvent* e) {
  return platform::DispatchWindowMessage(*this, e) || QDialog::event(e);
}

void CVideoPlayerDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  RecalcLayout();
}

void CVideoPlayerDlg::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  PlaceFloatPanel();  // the float panel follows in screen coordinates
}

platform::LResult CVideoPlayerDlg::WindowProc(unsigned message, platform::WParam wParam,
                                              platform::LParam lParam) {
  switch (message) {
    // The chrome's.
    case chrome::UM_PLAY_PAUSE: OnPlayPause(); break;
    case chrome::UM_VOLUME: OnVolume(lParam); break;
    case chrome::UM_SEEK: OnSeek(lParam); break;
    case chrome::UM_CLOSE: OnClose(); break;
    case chrome::UM_MINIMIZE: showMinimized(); break;
    case chrome::UM_OPEN_FILE: OnOpenFile(); break;
    case chrome::UM_NEXT_FRAME: view_.Core().NextFrame(); break;
    case chrome::UM_MUTE: OnMute(wParam); break;
    case chrome::UM_TOGGLE_FULLSCREEN: OnToggleFullScreen(); break;
    case chrome::UM_CAPTION_HOVER: OnCaptionHover(); break;
    case chrome::UM_CAPTION_LEAVE: RestartHideBarsInFullScreen(); break;
    case chrome::UM_BOTTOM_HOVER: RestartHideBarsInFullScreen(); break;
    case chrome::UM_OPEN_CONVERTER: OnOpenConverter(); break;
    case chrome::UM_FLOAT_LEAVE: OnFloatLeave(); break;
    case chrome::UM_VIEW_COMMAND: OnViewCommand(lParam); break;
    // The player core's.
    case player::UM_PLAYER_EVENT: OnPlayerEvent(player::UnpackPlayerEvent(wParam), lParam); break;
    case player::UM_POSITION: OnPosition(player::UnpackPlayerEvent(wParam), lParam); break;
    // The video surface's.
    case render::UM_VIDEO_POINTER_TOP: OnVideoPointerTop(); break;
    case render::UM_FRAME_DRAWN: view_.OnFrameDrawn(); break;
    case render::UM_VIEW_DRAG: view_.OnViewDrag(render::UM_VIEW_DRAG.Unpack(lParam)); break;
    case render::UM_VIEW_FLING: view_.OnViewFling(render::UM_VIEW_FLING.Unpack(lParam)); break;
    case render::UM_VIEW_ZOOM: view_.OnViewZoom(lParam); break;
    case render::UM_VIDEO_DROPFILES: OnVideoDropFiles(lParam); break;
    case render::UM_VIDEO_LBUTTONDOWN: OnVideoLButtonDown(); break;
    // A still is drawn again at once; a paused video's picture is redrawn
    // by the engine on its video thread, which keeps the GL context.
    case render::UM_VIDEO_EXPOSED:
      if (isStill) view_.RedrawStill();
      break;
    default: break;
  }
  return 0;
}

// The engine lets go of the video surface while the window is still shown
// (see CTranscodePreviewDlg::ReleasePlayback), then the dialog ends.
void CVideoPlayerDlg::OnClose() {
  view_.ReleaseEngine();
  done(0);
}

// ---- Opening and playback -------------------------------------------------

void CVideoPlayerDlg::OnOpenFile() {
  if (view_.Core().GlMajor() < 2) SendStop();
  const QStringList files =
      platform::Dialogs().OpenFiles(this, {QString::fromLatin1(kOpenFilter), true, QString()});
  if (files.isEmpty()) return;
  TakePath(files.first());
  CheckAndStart(true);
}

void CVideoPlayerDlg::TakePath(const QString& path) {
  currentPath.clear();
  if (isStill) {
    isStill = false;
    view_.StopStillRedraw();
  }
  currentPath = path;
  isStill = IsStillImageFile(currentPath);
}

void CVideoPlayerDlg::OnPlayPause() {
  if (currentPath.isEmpty()) return;
  switch (view_.State()) {
    case Playing:
      view_.Pause();
      bottomBar.UpdatePlayButton(false);
      break;
    case Paused:
      view_.Play();
      bottomBar.UpdatePlayButton(true);
      break;
    case Opened:
      break;
    case Idle:
    case Stopped:
      if (IsStillImageFile(currentPath)) isStill = true;
      CheckAndStart(false);
      if (!notQualified) bottomBar.UpdatePlayButton(true);
      break;
  }
}

void CVideoPlayerDlg::CheckAndStart(bool fromDialog) {
  notQualified = false;
  QString readProblem = ReadProblemText(currentPath);
  // A photo cut short would show flat grey below the cut.
  if (readProblem.isEmpty() && isStill) readProblem = StillDamageText(currentPath);
  if (!readProblem.isEmpty() || view_.PrepareSource(isStill, currentPath) != 0) {
    ShowFileTitle(captionBar, *this, FileTitle(currentPath));
    if (fromDialog && view_.State() != Idle) {
      platform::PostWindowMessage(this, player::UM_PLAYER_EVENT,
                                  player::PackPlayerEvent({player::kNotifyStopped, 0}),
                                  player::kStopByUserInterface);
    }
    notQualified = true;
    // A cut or index-less video has lost its calibration with its index:
    // the fault to name is the damage, not the camera.
    if (readProblem.isEmpty() && !isStill) readProblem = VideoDamageRefusal(currentPath);
    const QString refusal = readProblem.isEmpty() ? QString::fromLatin1(kNotQualifiedText) : readProblem;
    platform::Dialogs().MessageBox(this, {refusal, QString()});
    return;
  }
  floatPanel.ConfigureForMedia(view_.Core().CameraType(), view_.Core().FrameWidth(),
                               view_.Core().FrameHeight(), isStill);
  ResetTurnForNewFile();
  // An opened still image is redrawn on the view's timer.
  if (!view_.Open(currentPath, isStill)) {
    platform::Dialogs().MessageBox(this, {kOpenFailedText, QString()});
    return;
  }
  if (!isStill) {
    view_.Play();
    timers_.SetTimer(kTimerProgress, kProgressMs);
  }
  ShowMediaLoaded(currentPath);
}

// Sent, not posted: OnStopped() has finished when this returns, so callers can replace the file or
// open the converter right after.
void CVideoPlayerDlg::SendStop() {
  platform::SendWindowMessage(this, player::UM_PLAYER_EVENT,
                              player::PackPlayerEvent({player::kNotifyStopped, 0}),
                              player::kStopByUserInterface);
}

void CVideoPlayerDlg::ShowMediaLoaded(const QString& path) {
  view_.Surface().show();
  ShowFileTitle(captionBar, *this, FileTitle(path));
  bottomBar.ShowSoundOn();
}

bool CVideoPlayerDlg::IsCurrent(PlayerEvent event) const {
  return event.generation == 0 || event.generation == view_.OpenGeneration();
}

void CVideoPlayerDlg::OnPlayerEvent(PlayerEvent event, platform::LParam lParam) {
  if (!IsCurrent(event)) return;
  switch (event.kind) {
    case player::kNotifyStopped:
      OnStopped();
      break;
    case player::kNotifyPaused:
      bottomBar.UpdatePlayButton(false);
      break;
    case player::kNotifyPlaying:
      playbackEnded = false;
      bottomBar.UpdatePlayButton(true);
      if (lParam >= 1) bottomBar.SetTotalTime(lParam);
      break;
    default:
      break;
  }
}

// A stop and the end of the media alike: the picture is hidden and the
// file stays, so play opens it again from the start.
void CVideoPlayerDlg::OnStopped() {
  {
    std::lock_guard lock(positionLock);
    playbackEnded = true;
    positionPercent = 0;
  }
  bottomBar.UpdatePlayButton(false);
  view_.Stop();  // and a still image's redraws
  timers_.KillTimer(kTimerProgress);
  bottomBar.UpdateTimeDisplay(0, 0);
  view_.Surface().hide();
  bottomBar.SetTotalTime(0);
  bottomBar.UpdatePlayButton(false);
  update();  // the idle picture shows again
}

void CVideoPlayerDlg::OnPosition(PlayerEvent event, platform::LParam percent) {
  if (!IsCurrent(event)) return;
  if ((view_.State() != Playing && view_.State() != Paused) || percent == 0) return;
  std::lock_guard lock(positionLock);
  if (!playbackEnded) positionPercent = static_cast<int>(percent);
}

void CVideoPlayerDlg::OnSeek(platform::LParam percent) {
  if (view_.State() == Idle) return;
  positionPercent = static_cast<int>(percent);
  view_.Seek(static_cast<int>(percent));
}

void CVideoPlayerDlg::OnVolume(platform::LParam value) {
  if (view_.State() != Idle) view_.Core().SetVolume(static_cast<int>(value));
}

void CVideoPlayerDlg::OnMute(platform::WParam mute) {
  if (view_.State() != Idle) view_.Core().SetMute(mute != 0);
}

// The converter runs modally with the player's file (when one is loaded);
// the player's playback stops first, so two cores never play at once.
void CVideoPlayerDlg::OnOpenConverter() {
  floatPanel.hide();
  if (converter_) return;
  CCompositeDlg converterWindow(this, platform::TempDirectory(), view_.Core().Conversion());
  converter_ = &converterWindow;
  if (!currentPath.isEmpty()) {
    converterWindow.TakeFromPlayer(currentPath, isStill);
    // Tried in the player, then converted: the turn of the file shown.
    if (currentPath == openedPath_) converterWindow.SetLevel(view_.Turn());
  }
  SendStop();
  converterWindow.exec();
  converter_ = nullptr;
}

void CVideoPlayerDlg::OnTimer(int id) {
  switch (id) {
    case kTimerProgress: OnProgressTimer(); break;
    case kTimerHideBars: OnHideBarsTimer(); break;
    case kTimerHideFloat: OnHideFloatTimer(); break;
    default: break;
  }
}

void CVideoPlayerDlg::OnProgressTimer() {
  bottomBar.UpdateTimeDisplay(positionPercent, view_.Time());
}

// ---- Dropped files -----------------------------------------------------------

void CVideoPlayerDlg::OnVideoDropFiles(platform::LParam drop) {
  SendStop();
  const QStringList files = view_.Surface().DroppedFiles(drop);
  if (!files.isEmpty()) {
    TakePath(files.first());  // only the first file counts
    platform::PostWindowMessage(this, chrome::UM_PLAY_PAUSE, 0, 0);
  }
  view_.Surface().FinishDrop(drop);
}

void CVideoPlayerDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!platform::LocalFilesOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// No stop first: a drop during playback toggles it, and the dropped file
// is what the next play after a stop opens.
void CVideoPlayerDlg::dropEvent(QDropEvent* event) {
  const QStringList files = platform::LocalFilesOf(event->mimeData());
  if (files.isEmpty()) return;
  TakePath(files.first());
  platform::PostWindowMessage(this, chrome::UM_PLAY_PAUSE, 0, 0);
  event->acceptProposedAction();
}

// ---- Navigation ------------------------------------------------------------

void CVideoPlayerDlg::OnViewCommand(platform::LParam command) {
  switch (command) {
    case kViewDirection:
      // The panel flipped its flag before this message arrived.
      view_.SetUpsideDown(floatPanel.IsTurnedOver());
      break;
    case kViewReset:
      view_.ResetView();
      break;
    case kViewSphere:
    case kViewTile:
    case kViewHalfball:
    case kViewIndome:
    case kViewLayer:
      view_.SetViewMode(static_cast<int>(command));
      break;
    default:
      break;  // no view button sends another value
  }
}

// ---- Full screen and the bars ------------------------------------------------

void CVideoPlayerDlg::OnToggleFullScreen() {
  if (fullScreen) {
    showNormal();
    if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
    fullScreen = false;
    captionBar.SetMaximizedLook(true);
    timers_.KillTimer(kTimerHideBars);
    captionBar.show();
    bottomBar.show();
  } else {
    normalGeometry_ = geometry();
    showMaximized();
    QTimer::singleShot(kMaximizeAnswerMs, this, [this] { FitMaximizedWithoutWindowManager(); });
    fullScreen = true;
    captionBar.SetMaximizedLook(false);
    timers_.SetTimer(kTimerHideBars, kHideDelayMs);
  }
  view_.Surface().setFocus();
}

// Runs 300 ms after the maximise, when the user may already have gone back, hence the fullScreen
// test. If the window already fills the available area, nothing more is needed.
void CVideoPlayerDlg::FitMaximizedWithoutWindowManager() {
  if (!fullScreen || !screen()) return;
  const QRect available = screen()->availableGeometry();
  if (geometry() == available) return;
  setGeometry(available);
  setWindowState(windowState() | Qt::WindowMaximized);  // a resize by hand clears it
}

void CVideoPlayerDlg::OnCaptionHover() {
  if (!fullScreen) return;
  captionBar.show();
  timers_.KillTimer(kTimerHideBars);
}

void CVideoPlayerDlg::RestartHideBarsInFullScreen() {
  if (fullScreen) timers_.SetTimer(kTimerHideBars, kHideDelayMs);
}

// An open float panel holds the bars: the timer keeps running and tries again every 3000 ms until
// the panel is hidden.
void CVideoPlayerDlg::OnHideBarsTimer() {
  if (floatPanel.isVisible()) return;  // the timer fires again
  captionBar.hide();
  bottomBar.hide();
  timers_.KillTimer(kTimerHideBars);
}

// ---- The float panel ---------------------------------------------------------

bool CVideoPlayerDlg::ConverterShown() const { return converter_ && converter_->isVisible(); }

void CVideoPlayerDlg::OnVideoPointerTop() {
  if (!captionBar.isVisible() || floatPanel.isVisible() || ConverterShown()) return;
  PlaceFloatPanel();
  floatPanel.update();
  if (!notQualified && (view_.State() != Idle || isStill)) {
    floatPanel.show();
    timers_.KillTimer(kTimerHideFloat);
  }
}

void CVideoPlayerDlg::OnFloatLeave() {
  if (floatPanel.isVisible()) timers_.SetTimer(kTimerHideFloat, kHideDelayMs);
}

void CVideoPlayerDlg::OnHideFloatTimer() {
  // In full screen the bars go with the panel, except a caption bar under the pointer, which
  // UM_CAPTION_LEAVE puts back on the hide timer.
  if (fullScreen) {
    if (!captionBar.IsHovered()) captionBar.hide();
    bottomBar.hide();
  }
  floatPanel.hide();
  timers_.KillTimer(kTimerHideFloat);
}

void CVideoPlayerDlg::OnVideoLButtonDown() {
  if (floatPanel.isVisible()) floatPanel.hide();
}

// ---- The menu on the picture and the turn ----------------------------------

// A right click on the shown picture, or the Menu key while a file is
// shown (then the menu opens in the picture's middle, wherever the focus is).
void CVideoPlayerDlg::contextMenuEvent(QContextMenuEvent* event) {
  QWidget& surface = view_.Surface();
  const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
  if (!surface.isVisible() || (!byKey && !surface.geometry().contains(event->pos()))) {
    QDialog::contextMenuEvent(event);
    return;
  }
  pictureMenu_->popup(byKey ? surface.mapToGlobal(surface.rect().center()) : event->globalPos());
  event->accept();
}

// The box opens over the picture's lower left corner, clear of the float
// panel at the top, showing the turn the picture has.
void CVideoPlayerDlg::OnLevel() {
  levelBox_.Fields().SetAngles(view_.Turn());
  if (!levelBox_.isVisible()) {
    levelBox_.adjustSize();
    const QWidget& surface = view_.Surface();
    const QPoint corner = surface.mapToGlobal(QPoint(0, surface.height()));
    levelBox_.move(corner + QPoint(kLevelBoxMargin, -levelBox_.height() - kLevelBoxMargin));
  }
  levelBox_.show();
  levelBox_.raise();
  levelBox_.activateWindow();
}

// Each file starts unturned; the same file opened again keeps its turn.
void CVideoPlayerDlg::ResetTurnForNewFile() {
  if (currentPath == openedPath_) return;
  openedPath_ = currentPath;
  view_.SetTurn({});
  levelBox_.Fields().SetAngles({});
}

// ---- The window's own pixels -------------------------------------------------

void CVideoPlayerDlg::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  painter.fillRect(rect(), QColor::fromRgb(chrome::kWindowFill));
  if ((view_.State() == Idle || view_.State() == Stopped) && !idlePicture_.isNull()) {
    const QSize picture = skin::SkinImageSize(idlePicture_);
    const int w = width();
    const int h = height();
    // Wider than the window: its middle columns.
    const int shownWidth = std::min(picture.width(), w);
    const int sourceX = (picture.width() - shownWidth) / 2;
    QRect source(sourceX, 0, shownWidth, picture.height());
    QRect target((w - shownWidth) / 2, (h - picture.height()) / 2, shownWidth, picture.height());
    if (picture.height() + 85 >= h) {
      // Too tall for the space between the bars: its middle rows.
      const int shownHeight = h - 85;
      source.setRect(sourceX, (picture.height() - shownHeight) / 2, shownWidth, shownHeight);
      target.setRect(target.x(), kCaptionHeight, shownWidth, shownHeight);
    }
    skin::DrawSkinImage(painter, target, idlePicture_, source);
  }
  painter.end();
  if (isStill) view_.RedrawStill();
}

void CVideoPlayerDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    platform::SendWindowMessage(this, render::UM_VIDEO_LBUTTONDOWN, 0, 0);
  QDialog::mousePressEvent(event);
}

void CVideoPlayerDlg::mouseMoveEvent(QMouseEvent* event) {
  const int y = static_cast<int>(event->position().y());
  if (fullScreen) {
    if (y <= kCaptionHeight) captionBar.show();
    if (y >= height() - kBottomBand) bottomBar.show();
  }
  // A move at row 45 asks for the panel, one at row 61 starts its way out. The request is only
  // posted; OnVideoPointerTop() makes the final decision.
  if (y >= kCaptionHeight && y <= kFloatBandBottom) {
    if (captionBar.isVisible() && !floatPanel.isVisible() && !isStill && !ConverterShown()) {
      platform::PostWindowMessage(this, render::UM_VIDEO_POINTER_TOP, 0, 0);
      PlaceFloatPanel();
    }
  } else {
    platform::PostWindowMessage(this, chrome::UM_FLOAT_LEAVE, 0, 0);
  }
  QDialog::mouseMoveEvent(event);
}

// The tests are open-ended: a position beyond the window, such as x = -3, counts as its edge. Two
// edges at once mean a corner.
Qt::Edges CVideoPlayerDlg::HitTest(QPoint pos) const {
  Qt::Edges edges;
  if (pos.x() < kBorderZone) edges |= Qt::LeftEdge;
  if (pos.x() >= width() - kBorderZone) edges |= Qt::RightEdge;
  if (pos.y() < kBorderZone) edges |= Qt::TopEdge;
  if (pos.y() >= height() - kBorderZone) edges |= Qt::BottomEdge;
  return edges;
}

bool CVideoPlayerDlg::eventFilter(QObject* watched, QEvent* e) {
  if (!watched->isWidgetType()) return QDialog::eventFilter(watched, e);
  QWidget* widget = static_cast<QWidget*>(watched);
  if (IsSwallowedKey(e)) {
    // Only this window and the float panel lose these keys; other windows, such as the converter,
    // keep Enter and Escape.
    QWidget* target = widget->window();
    if (target == this || target == &floatPanel) return true;
  }
  if (widget->window() == this && FilterBorderZone(widget, e)) return true;
  return QDialog::eventFilter(watched, e);
}

// A press within the zone starts a resize wherever it lands in the window;
// a hand-followed resize takes the moves until the release.
bool CVideoPlayerDlg::FilterBorderZone(QWidget* widget, QEvent* e) {
  const auto type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(e);
  const QPoint global = mouse->globalPosition().toPoint();
  // The event may belong to any child, so the point goes through global coordinates to this
  // window's. In full screen no edge is ever found, so no resize can begin.
  const Qt::Edges edges = fullScreen ? Qt::Edges() : HitTest(mapFromGlobal(global));
  switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton || !edges) return false;
      // The child under the pointer never sees this press, so a button in the zone is not clicked
      // when a resize begins.
      resize_.Begin(this, global, edges);
      return true;
    case QEvent::MouseMove:
      if (resize_.IsFollowing() && (mouse->buttons() & Qt::LeftButton)) return resize_.Follow(global);
      // The cursor changes only with no button held, and the move still goes on to the child, so
      // hovering keeps working.
      if (mouse->buttons() == Qt::NoButton) {
        if (edges) setCursor(ResizeCursor(edges));
        else unsetCursor();
        (void)widget;
      }
      return false;
    default:
      // A release that ends no resize belongs to the child; swallowing it would leave a pressed
      // button down.
      if (!resize_.IsFollowing()) return false;
      resize_.End();
      return true;
  }
}
