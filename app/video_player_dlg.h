#pragma once
// CVideoPlayerDlg, the player window: a borderless 1024 x 597 window that
// owns the panorama view (the player core and the video surface) and the
// three panels, and receives every player window message in WindowProc.
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>
#include <mutex>

#include "app/level_box.h"
#include "chrome/bottom_dlg.h"
#include "chrome/caption_dlg.h"
#include "chrome/float_dlg.h"
#include "chrome/window_drag.h"
#include "platform/messages.h"
#include "platform/window_timers.h"
#include "player/media_player.h"
#include "player/panorama_view.h"
#include "player/player_notifications.h"
#include "render/video_control.h"

class CCompositeDlg;
class QMenu;

class CVideoPlayerDlg : public QDialog, public platform::MessageTarget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kThemeId = 2;
  static constexpr int kIdlePicture = 463;
  // Within this many pixels of the window's edge a press resizes it. The
  // panels cover the window's own one-pixel frame, so the zones reach over
  // their edges too.
  static constexpr int kBorderZone = 5;

  static constexpr int kTimerProgress = 1;
  static constexpr int kTimerHideBars = 3;
  static constexpr int kTimerHideFloat = 4;
  static constexpr int kTimerStillRedraw = 5;

  // The open-file dialog's filter.
  static const char* const kOpenFilter;

  CVideoPlayerDlg();
  ~CVideoPlayerDlg() override;

  bool OnInitDialog();
  void RecalcLayout();
  // Opens path once the window runs, as a drop on the window would.
  void OpenAtStart(const QString& path);
  // The resize edges of a point in window coordinates (none: not a zone).
  Qt::Edges HitTest(QPoint pos) const;
  bool IsTimerRunning(int id) const;
  // The converter window while it runs (UM_OPEN_CONVERTER), else null.
  CCompositeDlg* Converter() const { return converter_; }

  // What the window holds, for those who look on (tests, benchmarks).
  bool IsStill() const { return isStill; }
  bool NotQualified() const { return notQualified; }
  const QString& CurrentPath() const { return currentPath; }
  bool IsFullScreen() const { return fullScreen; }
  bool PlaybackEnded() const;
  int PositionPercent() const;
  const QString& UserFolder() const { return userFolder; }
  CCaptionDlg& CaptionBar() { return captionBar; }
  CBOTTOMDLG& BottomBar() { return bottomBar; }
  CFloatDlg& FloatPanel() { return floatPanel; }
  CVideoControl& VideoSurface() { return view_.Surface(); }
  const CVideoControl& VideoSurface() const { return view_.Surface(); }
  CMediaPlayer& Player() { return view_.Core(); }
  const CMediaPlayer& Player() const { return view_.Core(); }
  player::PanoramaView& View() { return view_; }
  // The menu on the picture and the Level box it opens.
  QMenu& PictureMenu() { return *pictureMenu_; }
  LevelBox& Level() { return levelBox_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QIcon icon;
  bool isStill = false;
  bool notQualified = false;
  QString currentPath;
  bool fullScreen = false;
  int m_nThemeid = 0;
  CCaptionDlg captionBar;
  CBOTTOMDLG bottomBar;
  CFloatDlg floatPanel;
  // The video surface, made after the panels (siblings stack in the order
  // they are made), and the player core, which reaches this window only
  // through the view's host.
  player::PanoramaView view_;
  bool playbackEnded = false;
  int positionPercent = 0;
  mutable std::mutex positionLock;
  QString userFolder;

  void OnClose();
  // Playback control.
  void OnOpenFile();
  void OnPlayPause();
  void CheckAndStart(bool fromDialog);
  void SendStop();
  void TakePath(const QString& path);
  // False for an engine event of a file that has since been replaced.
  bool IsCurrent(player::PlayerEvent event) const;
  void OnPlayerEvent(player::PlayerEvent event, platform::LParam lParam);
  void OnStopped();
  void OnPosition(player::PlayerEvent event, platform::LParam percent);
  void OnSeek(platform::LParam percent);
  void OnVolume(platform::LParam value);
  void OnMute(platform::WParam mute);
  void OnOpenConverter();
  void ShowMediaLoaded(const QString& path);
  void OnTimer(int id);
  void OnProgressTimer();
  // Navigation.
  void OnViewCommand(platform::LParam command);
  void OnVideoDropFiles(platform::LParam drop);
  // Chrome: full screen and the bars.
  void OnToggleFullScreen();
  void OnCaptionHover();
  void RestartHideBarsInFullScreen();
  void OnHideBarsTimer();
  void FitMaximizedWithoutWindowManager();
  // The float panel.
  void PlaceFloatPanel();
  void OnVideoPointerTop();
  void OnFloatLeave();
  void OnHideFloatTimer();
  void OnVideoLButtonDown();
  // The menu on the picture and the turn of the shown file.
  void OnLevel();
  void ResetTurnForNewFile();
  bool ConverterShown() const;
  // Border zones over the window and its panels.
  bool FilterBorderZone(QWidget* widget, QEvent* event);

  QImage idlePicture_;
  CCompositeDlg* converter_ = nullptr;
  LevelBox levelBox_{this};
  QMenu* pictureMenu_ = nullptr;  // a child of this window
  // The file last opened: the turn stays while the same file opens again.
  QString openedPath_;
  bool initialised_ = false;
  QRect normalGeometry_;
  chrome::WindowDrag resize_;
  platform::WindowTimers timers_{this, [this](int id) { OnTimer(id); }};
};
