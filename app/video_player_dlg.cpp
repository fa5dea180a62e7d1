#include "app/video_player_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/notify_player_window.h"
#include "app/user_folder.h"
#include "chrome/chrome_messages.h"
#include "platform/dialog_service.h"
#include "platform/paths.h"
#include "player/extension_test.h"
#include "render/video_surface_messages.h"

using player::PlayerEvent;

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
}

bool CVideoPlayerDlg::OnInitDialog() {
  setMinimumSize(kWindowWidth, kWindowHeight);
  setGeometry(0, 0, kWindowWidth, kWindowHeight);
  setWindowIcon(icon);
  setWindowTitle("VideoPlayer");
  QPalette dark = palette();
  dark.setColor(QPalette::Window, QColor(0x10, 0x12, 0x15));
  setPalette(dark);

  player.SetNotify(NotifyPlayerWindow);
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
  platform::PostWindowMessage(this, chrome::UM_PLAY_PAUSE, 0, 0);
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
    // The chrome's.
    case chrome::UM_CLOSE: done(0); break;
    case chrome::UM_PLAY_PAUSE: OnPlayPause(); break;
    case chrome::UM_VIEW_COMMAND: OnViewCommand(lParam); break;
    // The player core's.
    case player::UM_PLAYER_EVENT: OnPlayerEvent(player::UnpackPlayerEvent(wParam), lParam); break;
    case player::UM_POSITION: OnPosition(player::UnpackPlayerEvent(wParam), lParam); break;
    // The video surface's.
    case render::UM_FRAME_DRAWN: OnFrameDrawn(); break;
    case render::UM_VIEW_DRAG: OnViewDrag(render::UM_VIEW_DRAG.Unpack(lParam)); break;
    case render::UM_VIEW_FLING: OnViewFling(render::UM_VIEW_FLING.Unpack(lParam)); break;
    case render::UM_VIEW_ZOOM: player.QueueZoom(lParam); break;
    case render::UM_VIDEO_DROPFILES: OnVideoDropFiles(lParam); break;
    default: break;
  }
  return 0;
}

void CVideoPlayerDlg::OnPlayPause() {
  if (currentPath.isEmpty()) return;
  switch (player.State()) {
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
    player.SetNotify(NotifyPlayerWindow);
  }
  ShowMediaLoaded(currentPath);
}

void CVideoPlayerDlg::ShowMediaLoaded(const QString&) { videoSurface.show(); }

bool CVideoPlayerDlg::IsCurrent(PlayerEvent event) const {
  return event.generation == 0 || event.generation == player.OpenGeneration();
}

void CVideoPlayerDlg::OnPlayerEvent(PlayerEvent event, platform::LParam lParam) {
  if (!IsCurrent(event)) return;
  if (event.kind == player::kNotifyStopped) {
    {
      std::lock_guard lock(positionLock);
      playbackEnded = true;
      positionPercent = 0;
    }
    player.Stop();
    if (isStill) timers_.KillTimer(kTimerStillRedraw);
    videoSurface.hide();
  } else if (event.kind == player::kNotifyPlaying) {
    (void)lParam;  // the duration; shown by the bottom bar's total-time text
    playbackEnded = false;
  }
}

void CVideoPlayerDlg::OnTimer(int id) {
  if (id == kTimerStillRedraw) player.RenderTick();
}

void CVideoPlayerDlg::OnPosition(PlayerEvent event, platform::LParam percent) {
  if (!IsCurrent(event)) return;
  if ((player.State() != Playing && player.State() != Paused) || percent == 0) return;
  std::lock_guard lock(positionLock);
  if (!playbackEnded) positionPercent = static_cast<int>(percent);
}

void CVideoPlayerDlg::OnFrameDrawn() {
  if (player.IsPlaying() || player.State() == Paused) player.RenderTick();
}

void CVideoPlayerDlg::OnViewDrag(const render::ViewVector* amount) {
  if (amount) player.QueueDrag(amount->x, amount->y);
}

void CVideoPlayerDlg::OnViewFling(const render::ViewVector* speed) {
  if (speed) player.QueueFling(speed->x, speed->y);
}

void CVideoPlayerDlg::OnViewCommand(platform::LParam command) {
  switch (command) {
    case kViewDirection:
      directionUpsideDown = !directionUpsideDown;
      player.SetUpsideDown(directionUpsideDown);
      break;
    case kViewReset:
      player.ResetNavigation();
      break;
    case kViewSphere:
    case kViewTile:
    case kViewHalfball:
    case kViewIndome:
    case kViewLayer:
      player.SetViewMode(static_cast<int>(command));
      break;
    default:
      break;  // no view button sends another value
  }
}

void CVideoPlayerDlg::OnVideoDropFiles(platform::LParam drop) {
  platform::SendWindowMessage(this, player::UM_PLAYER_EVENT,
                              player::PackPlayerEvent({player::kNotifyStopped, 0}),
                              player::kStopByUserInterface);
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
    platform::PostWindowMessage(this, chrome::UM_PLAY_PAUSE, 0, 0);
  }
  videoSurface.FinishDrop(drop);
}
