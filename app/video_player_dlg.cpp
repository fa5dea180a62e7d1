#include "app/video_player_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/user_folder.h"
#include "platform/dialog_service.h"
#include "platform/paths.h"
#include "player/notify_player_window.h"
#include "player/player_messages.h"

using namespace player;

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 597;

const char* const kNotQualifiedText = "This file is not captured by a qualified camera!";
const char* const kOpenFailedText =
    "OpenGL2.0 is required. Please upgrade the driver of video card.";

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

}  // namespace

CVideoPlayerDlg::CVideoPlayerDlg()
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint),
      captionBar(this),
      bottomBar(this),
      floatPanel(this),
      videoSurface(this) {
  setObjectName(QString::number(kTemplateId));
  icon = QIcon(":/icons/464.png");
  m_nThemeid = kThemeId;
  std::printf("m_nThemeid=%d\n", m_nThemeid);
  std::fflush(stdout);
  OnInitDialog();
}

CVideoPlayerDlg::~CVideoPlayerDlg() {
  qApp->removeEventFilter(this);
  // The engine must stop drawing into the video surface and posting to this
  // window before either is destroyed; the surface goes before the core.
  player.ReleaseEngine();
  player.videoWindow = nullptr;
}

bool CVideoPlayerDlg::OnInitDialog() {
  setMinimumSize(kWindowWidth, kWindowHeight);
  setGeometry(0, 0, kWindowWidth, kWindowHeight);
  setWindowIcon(icon);
  setWindowTitle("VideoPlayer");
  QPalette dark = palette();
  dark.setColor(QPalette::Window, QColor(0x10, 0x12, 0x15));
  setPalette(dark);

  player.videoWindow = &videoSurface;
  player.notify = NotifyPlayerWindow;
  videoSurface.hide();

  captionBar.show();
  bottomBar.show();
  floatPanel.hide();

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  initialised_ = true;
  RecalcLayout();

  userFolder = ResolveUserFolder(platform::TempDirectory());
  // Enter, Escape and Space never reach the dialog's default handling.
  qApp->installEventFilter(this);
  return true;
}

void CVideoPlayerDlg::RecalcLayout() {
  if (!initialised_) return;
  const int w = width();
  const int h = height();
  videoSurface.setGeometry(0, 30, w, h - 85);
  captionBar.setGeometry(1, 1, w - 2, 30);
  floatPanel.setGeometry(geometry().left(), geometry().top() + 29, w, 30);
  bottomBar.setGeometry(1, h - 56, w - 2, 55);
  update();
}

void CVideoPlayerDlg::OpenAtStart(const QString& path) {
  currentPath = path;
  isStill = IsStillImagePath(path);
  platform::PostWindowMessage(this, UM_PLAY_PAUSE, 0, 0);
}

bool CVideoPlayerDlg::event(QEvent* e) {
  return platform::DispatchWindowMessage(*this, e) || QDialog::event(e);
}

bool CVideoPlayerDlg::eventFilter(QObject* watched, QEvent* e) {
  if (IsSwallowedKey(e) && watched->isWidgetType()) {
    QWidget* target = static_cast<QWidget*>(watched)->window();
    if (target == this || target == &floatPanel) return true;
  }
  return QDialog::eventFilter(watched, e);
}

void CVideoPlayerDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  RecalcLayout();
}

void CVideoPlayerDlg::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  RecalcLayout();  // the float panel follows in screen coordinates
}

platform::LResult CVideoPlayerDlg::WindowProc(unsigned message, platform::WParam wParam,
                                              platform::LParam lParam) {
  switch (message) {
    case UM_CLOSE:
      done(0);
      break;
    case UM_PLAY_PAUSE:
      OnPlayPause();
      break;
    case UM_PLAYER_EVENT:
      OnPlayerEvent(wParam, lParam);
      break;
    case UM_POSITION:
      OnPosition(lParam);
      break;
    case UM_FRAME_DRAWN:
      OnFrameDrawn();
      break;
    case UM_VIEW_DRAG:
      if (const auto* amount = reinterpret_cast<const float*>(lParam))
        player.QueueDrag(amount[0], amount[1]);
      break;
    case UM_VIEW_FLING:
      if (const auto* speed = reinterpret_cast<const float*>(lParam))
        player.QueueFling(speed[0], speed[1]);
      break;
    case UM_VIEW_ZOOM:
      player.QueueZoom(lParam);
      break;
    case UM_VIEW_COMMAND:
      OnViewCommand(lParam);
      break;
    case UM_VIDEO_DROPFILES:
      OnVideoDropFiles(lParam);
      break;
    default:
      break;
  }
  return 0;
}

void CVideoPlayerDlg::OnPlayPause() {
  if (currentPath.isEmpty()) return;
  switch (player.state) {
    case Playing:
      player.Pause();
      break;
    case Paused:
      player.Play();
      break;
    case Opened:
      break;
    case Idle:
    case Stopped:
      if (IsStillImagePath(currentPath)) isStill = true;
      CheckAndStart();
      break;
  }
}

void CVideoPlayerDlg::CheckAndStart() {
  notQualified = false;
  if (player.PreparePanoramaSource(isStill, currentPath) != 0) {
    notQualified = true;
    platform::Dialogs().MessageBox(this, {kNotQualifiedText, QString()});
    return;
  }
  if (!player.OpenForPlayback(currentPath, isStill)) {
    platform::Dialogs().MessageBox(this, {kOpenFailedText, QString()});
    return;
  }
  if (isStill) {
    timers_.SetTimer(kTimerStillRedraw, 25);
  } else {
    player.Play();
    player.notify = NotifyPlayerWindow;
  }
  ShowMediaLoaded(currentPath);
}

void CVideoPlayerDlg::ShowMediaLoaded(const QString&) { videoSurface.show(); }

void CVideoPlayerDlg::OnPlayerEvent(platform::WParam kind, platform::LParam lParam) {
  if (kind == static_cast<platform::WParam>(kNotifyStopped)) {
    {
      std::lock_guard lock(positionLock);
      playbackEnded = true;
      positionPercent = 0;
    }
    player.Stop();
    if (isStill) timers_.KillTimer(kTimerStillRedraw);
    videoSurface.hide();
  } else if (kind == static_cast<platform::WParam>(kNotifyPlaying)) {
    (void)lParam;  // the duration; shown by the bottom bar's total-time text
    playbackEnded = false;
  }
}

void CVideoPlayerDlg::OnTimer(int id) {
  if (id == kTimerStillRedraw) player.RenderTick();
}

void CVideoPlayerDlg::OnPosition(platform::LParam percent) {
  if ((player.state != Playing && player.state != Paused) || percent == 0) return;
  std::lock_guard lock(positionLock);
  if (!playbackEnded) positionPercent = static_cast<int>(percent);
}

void CVideoPlayerDlg::OnFrameDrawn() {
  if (player.IsPlaying() || player.state == Paused) player.RenderTick();
}

void CVideoPlayerDlg::OnViewCommand(platform::LParam command) {
  switch (command) {
    case kViewDirection:
      directionUpsideDown = !directionUpsideDown;
      if (player.renderer) player.renderer->SetUpsideDown(directionUpsideDown);
      break;
    case kViewReset:
      player.ResetNavigation();
      break;
    case kViewSphere:
    case kViewTile:
    case kViewHalfball:
    case kViewIndome:
    case kViewLayer:
      player.viewMode = static_cast<int>(command);
      if (player.renderer) {
        player.renderer->SetViewMode(player.viewMode);
        videoSurface.setFocus();
      }
      break;
    default:
      break;  // no view button sends another value
  }
}

void CVideoPlayerDlg::OnVideoDropFiles(platform::LParam drop) {
  platform::SendWindowMessage(this, UM_PLAYER_EVENT, static_cast<platform::WParam>(kNotifyStopped),
                              kStopByUserInterface);
  const QStringList files = videoSurface.DroppedFiles(drop);
  if (!files.isEmpty()) {
    // Only the first file counts.
    currentPath.clear();
    if (isStill) {
      isStill = false;
      timers_.KillTimer(kTimerStillRedraw);
    }
    currentPath = files.first();
    isStill = IsStillImagePath(currentPath);
    platform::PostWindowMessage(this, UM_PLAY_PAUSE, 0, 0);
  }
  videoSurface.FinishDrop(drop);
}
