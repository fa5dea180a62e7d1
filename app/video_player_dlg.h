#pragma once
// CVideoPlayerDlg, the player window: a borderless 1024 x 597 window that
// owns the player core, the video surface and the three panels, and
// receives every player window message in WindowProc.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <mutex>

#include "chrome/panels.h"
#include "platform/messages.h"
#include "platform/window_timers.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "player/player_notifications.h"
#include "render/video_control.h"

class CVideoPlayerDlg : public QDialog, public platform::MessageTarget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kThemeId = 2;

  CVideoPlayerDlg();
  ~CVideoPlayerDlg() override;

  bool OnInitDialog();
  void RecalcLayout();
  // Opens path once the window runs, as a drop on the window would.
  void OpenAtStart(const QString& path);

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override;

  QIcon icon;
  bool isStill = false;
  bool notQualified = false;
  QString currentPath;
  bool fullScreen = false;
  int m_nThemeid = 0;
  CCaptionDlg captionBar;
  CBOTTOMDLG bottomBar;
  CFloatDlg floatPanel;
  CVideoControl videoSurface;
  // The player core reaches this window only through its host.
  player::WindowPlayerHost playerHost{this, &videoSurface};
  CMediaPlayer player{playerHost};
  bool playbackEnded = false;
  int positionPercent = 0;
  std::mutex positionLock;
  QString userFolder;
  // The Direction state: flipped by each Direction command until the
  // floating view panel keeps it.
  bool directionUpsideDown = false;

  static constexpr int kTimerStillRedraw = 5;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void OnPlayPause();
  void CheckAndStart();
  // False for an engine event of a file that has since been replaced.
  bool IsCurrent(player::PlayerEvent event) const;
  void OnPlayerEvent(player::PlayerEvent event, platform::LParam lParam);
  void OnPosition(player::PlayerEvent event, platform::LParam percent);
  void ShowMediaLoaded(const QString& path);
  void OnTimer(int id);
  void OnFrameDrawn();
  void OnViewCommand(platform::LParam command);
  void OnViewDrag(const render::ViewVector* amount);
  void OnViewFling(const render::ViewVector* speed);
  void OnVideoDropFiles(platform::LParam drop);
  bool initialised_ = false;
  platform::WindowTimers timers_{this, [this](int id) { OnTimer(id); }};
};
