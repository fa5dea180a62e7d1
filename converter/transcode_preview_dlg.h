#pragma once
// CTranscodePreviewDlg, the converter's preview pane: a small player of its
// own (a panorama view, a play button and a range slider)
// that shows the chosen camera file as a panorama and lets the user mark
// the part of a video to convert. The converter window reads the range and
// the length when it starts a video job.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "converter/level_drag.h"
#include "platform/messages.h"
#include "platform/window_timers.h"
#include "player/media_player.h"
#include "player/panorama_view.h"
#include "player/player_notifications.h"
#include "render/video_control.h"
#include "skin/button_ex.h"
#include "skin/range_slider.h"
#include "stitch/view_rotation.h"

class CTranscodePreviewDlg : public QWidget, public platform::MessageTarget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 362;
  static constexpr int kVideoSurfaceId = 1098;
  static constexpr int kPlayButtonId = 1033;
  static constexpr int kStartLabelId = 1099;
  static constexpr int kEndLabelId = 1100;
  static constexpr int kRangeSliderId = 0;
  static constexpr int kTimerPosition = 1;
  static constexpr int kTimerStillRedraw = 5;
  static constexpr int kPositionMs = 250;
  static constexpr int kStillRedrawMs = 20;
  // The length before any video has reported one.
  static constexpr std::int64_t kUnknownLength = 268435455;

  explicit CTranscodePreviewDlg(QWidget* parent);
  ~CTranscodePreviewDlg() override;

  // Places the children for the pane's current size; the owner calls it
  // after moving or sizing the pane.
  void LayoutPreview();
  // Shows path (a still image when still): the file opens, plays its first
  // frames and pauses there, with the whole length selected.
  void OpenPreview(const QString& path, bool still);
  // Releases the pane's engine and renderer at once. The owner calls it
  // while the window is still shown: the renderer's context is destroyed
  // on the engine's video thread, and Mesa's software renderer has been
  // seen to corrupt its heap destroying one whose window was unmapped.
  void ReleasePlayback();
  // Posts the pane a stop of its playback (the file stays; play opens it
  // again).
  void RequestStop();

  // The turn after the rotation that the converter's job will make: the
  // preview shows the file turned so (this and later files).
  void SetLevel(const stitch::ViewAngles& turn);
  stitch::ViewAngles Level() const { return level_; }
  // How the camera was held (0, 90, 180 or 270, the job's rotation): while
  // the level tool is on or the Level values turn, the preview shows the
  // panorama the job writes at this rotation.
  void SetRotation(int degrees);
  // The turn the view draws the open file with: the held camera's turn
  // and then the Level values, or none.
  stitch::ViewAngles ShownTurn() const;
  // The level tool: the horizon and the centre mark over the picture, and
  // a drag on it turns the picture (reported by LevelDragged) instead of
  // looking round.
  void SetLevelTool(bool on);
  bool LevelToolOn() const { return levelTool_; }

  // What the converter reads.
  int RangeStart() const { return rangeStart; }
  int RangeEnd() const { return rangeEnd; }
  std::int64_t MediaLength() const { return mediaLength; }
  // The current video has reported its length (its first Playing event).
  bool LengthKnown() const { return mediaLength != kUnknownLength; }
  PlayerState PlaybackState() const { return view_.State(); }
  const QString& Path() const { return path; }
  bool IsStill() const { return still; }
  bool IsTimerRunning(int id) const;

  // The children and the core, for those who look on (tests).
  CVideoControl& VideoSurface() { return view_.Surface(); }
  const CVideoControl& VideoSurface() const { return view_.Surface(); }
  CMediaPlayer& Player() { return view_.Core(); }
  const CMediaPlayer& Player() const { return view_.Core(); }
  CButtonEx& PlayButton() { return playButton; }
  QLabel& StartLabel() { return startLabel; }
  QLabel& EndLabel() { return endLabel; }
  CRangeSlider& RangeSlider() { return rangeSlider; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override;

 signals:
  // The level tool's drag asks for this turn; the owner shows it in its
  // fields and sets it back with SetLevel.
  void LevelDragged(const stitch::ViewAngles& turn);

 protected:
  bool event(QEvent* event) override;
  // The video surface's mouse while the level tool is on.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Its video surface (control 1098) is the pane's first child.
  player::PanoramaView view_;
  CButtonEx playButton;
  QLabel startLabel;
  QLabel endLabel;
  CRangeSlider rangeSlider;

  void OnPlayPause();
  void StartPlayback();
  bool IsCurrent(player::PlayerEvent event) const;
  void OnPlayerEvent(player::PlayerEvent event, platform::LParam lParam);
  void OnPlaying(platform::LParam lengthMs);
  void PauseIfAFrameWasDrawn();
  void SeekOnceDrawn();
  void OnEndOfMedia();
  void OnStopped();
  void OnPosition(player::PlayerEvent event, platform::LParam percent);
  void OnSeek(platform::LParam percent);
  void OnRangeChanged(platform::WParam id, platform::LParam which);
  void OnPlayButton();
  void OnFrameDrawn();
  void OnTimer(int id);
  void ShowPlayLook();
  void ShowPauseLook();
  QString TimeAt(int percent) const;
  bool OnLevelToolMouse(QEvent* event);
  converter::LevelDragView LevelDragViewNow() const;
  // The view's turn for the rotation, the Level values and the file.
  void ShowTurn();

  QString path;
  bool still = false;
  bool awaitingFirstFrame = false;
  // The length is known: pause at the first frame drawn after
  // framesDrawnAtOpen (the renderer's count when this playback started).
  bool pauseOnDrawnFrame = false;
  std::uint64_t framesDrawnAtOpen = 0;
  int seekOnFirstFrame = 0;  // percent; 0: none
  // The engine has paused: seekOnFirstFrame is sought at its next redraw.
  bool seekWhenRedrawn = false;
  int rangeStart = 0;
  int rangeEnd = 100;
  std::int64_t mediaLength = kUnknownLength;
  int previewPosition = 0;
  stitch::ViewAngles level_;
  int rotation_ = 0;
  bool levelTool_ = false;
  std::optional<converter::LevelDrag> levelDrag_;
  platform::WindowTimers timers_{this, [this](int id) { OnTimer(id); }};
};

// The time at percent of a length, in whole seconds ("00:01:30"); 64-bit,
// so long recordings show their true times.
QString PreviewTimeAt(std::int64_t lengthMs, int percent);

// The pane's notification function: the player core's reports as messages
// to the pane (the end of the media as a stop with kPreviewEndOfMedia).
void NotifyPreviewPane(CMediaPlayer* core, int kind, int a, std::int32_t b,
                       std::uint32_t generation);
