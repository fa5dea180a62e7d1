#pragma once
// CCompositeDlg, the converter window: one camera file at a time becomes an
// equirectangular panorama. The user picks the file (or the player hands
// over its own), looks at it in the preview pane, marks the part of a video
// to keep, chooses rotation, quality and output directory and presses
// Start. A photo is stitched on the window's thread; a video by the video
// job's worker, whose reports come back here as messages.
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "chrome/level_fields.h"
#include "chrome/window_drag.h"
#include "converter/convert_one_file.h"
#include "converter/transcode_preview_dlg.h"
#include "converter/upload_dlg.h"
#include "converter/video_job.h"
#include "libconvert/conversion_binding.h"
#include "mediainfo/media_length.h"
#include "platform/dialog_service.h"
#include "platform/display_loss.h"
#include "platform/messages.h"
#include "platform/window_timers.h"
#include "skin/button_ex.h"

class CCompositeDlg : public QDialog, public platform::MessageTarget, private VideoJobObserver {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 374;
  static constexpr int kWidth = 660;
  // The window's height with the Level row under the output path.
  static constexpr int kLevelRowHeight = 36;
  static constexpr int kHeight = 640 + kLevelRowHeight;
  // Control ids.
  static constexpr int kMinId = 1154;
  static constexpr int kCloseId = 1151;
  static constexpr int kAddId = 1005;
  static constexpr int kUploadId = 1066;
  static constexpr int kStartId = 1157;
  static constexpr int kStopId = 1048;
  static constexpr int kUpId = 1033;
  static constexpr int kDownId = 1034;
  static constexpr int kLeftId = 1035;
  static constexpr int kRightId = 1036;
  static constexpr int kRadioUpId = 1167;
  static constexpr int kRadioDownId = 1164;
  static constexpr int kRadioLeftId = 1165;
  static constexpr int kRadioRightId = 1168;
  static constexpr int kQualityId = 1097;
  static constexpr int kOutputDirId = 1046;
  static constexpr int kOutputNameId = 1047;
  static constexpr int kBrowseId = 1152;
  static constexpr int kOpenId = 1153;
  static constexpr int kProgressTextId = 1162;
  static constexpr int kTimeLeftTextId = 1163;
  static constexpr int kRotationLabelId = 1166;
  static constexpr int kQualityLabelId = 1169;
  static constexpr int kOutputPathLabelId = 1170;
  static constexpr int kOutputNameLabelId = 1171;
  // The Level row's controls (no ids of their own: found by these names).
  static constexpr const char* kLevelLabelName = "levelLabel";
  static constexpr const char* kLevelFieldsName = "levelFields";
  static constexpr const char* kLevelToolName = "levelTool";
  static constexpr int kTimerProgress = 2;
  static constexpr int kProgressMs = 1000;

  // The open-file dialog's filter.
  static const char* const kOpenFilter;

  // The settings file is looked for in tempDirectory (ends with '/'); the
  // conversion library is the one of the program's folder.
  explicit CCompositeDlg(QWidget* parent, const QString& tempDirectory,
                         const conversion::ConversionLibrary& conversion);
  ~CCompositeDlg() override;

  // The player's file, shown and chosen as the source when the window
  // opens. Ignored while a job runs.
  void TakeFromPlayer(const QString& path, bool photo);
  // Replaces the source (ignored while a job runs); fromPlayer leaves the
  // opening to TakeFromPlayer.
  void SelectSource(bool photo, bool fromPlayer, const QString& path);
  // A video job runs (the worker has it or is about to).
  bool IsBusy() const { return job_.IsBusy(); }
  // The window's video job, so a test can hold its progress partway.
  VideoJob& Job() { return job_; }
  // The job's end has been reported and waits for this window's thread.
  bool JobEndWaiting() const;
  bool IsTimerRunning(int id) const { return timers_.IsRunning(id); }
  // Ends the modal run; the preview's playback is released first.
  void done(int result) override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override;

  // What the window holds, for its owner and tests; the controls are found
  // by their ids (objectName).
  const QString& SourcePath() const { return m_strSourcePath; }
  bool IsPhoto() const { return m_bPhoto; }
  bool FromPlayer() const { return m_bFromPlayer; }
  int Rotation() const { return m_nRotation; }
  // The turn after the rotation that the jobs get and the preview shows:
  // the Level row's values, (0, 0, 0) for each newly added file.
  stitch::ViewAngles Level() const { return levelFields.Angles(); }
  // Shows level in the Level row and turns the preview to it, as the level
  // tool does: the player hands on the turn it shows (after TakeFromPlayer).
  void SetLevel(const stitch::ViewAngles& level) { OnLevelDragged(level); }
  // Ends with '/' once chosen; may be empty.
  const QString& OutputDirectory() const { return m_strOutputDir; }
  // The embedded preview pane, whose player and range a test looks into.
  CTranscodePreviewDlg& Preview() { return preview; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void RefreshOutputName();
  void UpdateProgressText();
  void LayoutConverter();
  void LockSettings();
  void UnlockSettings();
  // Initialisation.
  void SkinButtons();
  void BuildControls();
  void ConnectControls();
  void CreateUploadWindow();
  // Buttons and messages.
  void OnAddFiles();
  void OnStart();
  void OnPhotoJob();
  // The photo job of the chosen file, through the converter's one path.
  ConversionOutcome RunPhotoJob() const;
  void OnVideoJob();
  void OnStop();
  void OnClose();
  enum class CancelAnswer { kCancelAndClose, kKeepRunning, kJobEnded };
  CancelAnswer AskToCancelTheJob();
  void OnCancelJob();
  void OnBrowse();
  void OnOpenOutputDir();
  void OnUpload();
  void OnRotation(int degrees);
  // The Level row: typed values or the level tool's drag turn the preview.
  void OnLevelTyped();
  void OnLevelDragged(const stitch::ViewAngles& turn);
  void ResetLevel();
  void SetSettingsEnabled(bool enabled);
  void OnTimer(int id);
  // The video job's reports, on this thread.
  void OnVideoJobStartedHere();
  void OnVideoJobEndedHere();
  void AskToOpenOutputDir();
  void ShowProgress(float percent, int secondsLeft);
  QString BuildOutputPath(const QString& fileName) const;
  // The video job's calls, on its worker thread: handed on as messages.
  void OnVideoJobStarted(const std::string& outputPath) override;
  void OnVideoJobFinished(const VideoJobOutcome& outcome) override;

  // What the window shows and holds.
  QString m_strSourcePath;
  QString m_strOutputPath;  // the running or last video job's output
  QString m_strOutputDir;   // ends with '/' once chosen; may be empty
  QString m_strOutputName;
  int m_nQuality = 1;
  int m_nRotation = 0;
  bool m_bPhoto = false;
  bool m_bFromPlayer = false;

  CButtonEx minButton;
  CButtonEx closeButton;
  CButtonEx addButton;
  CButtonEx uploadButton;
  CButtonEx startButton;
  CButtonEx stopButton;
  CButtonEx upButton;
  CButtonEx downButton;
  CButtonEx leftButton;
  CButtonEx rightButton;
  QRadioButton radioUp;
  QRadioButton radioDown;
  QRadioButton radioLeft;
  QRadioButton radioRight;
  QComboBox qualityBox;
  QLineEdit outputDirBox;
  QLineEdit outputNameBox;
  CButtonEx browseButton;
  CButtonEx openButton;
  QLabel progressText;
  QLabel timeLeftText;
  QLabel rotationLabel;
  QLabel qualityLabel;
  QLabel outputPathLabel;
  QLabel outputNameLabel;
  QLabel levelLabel;
  LevelFields levelFields;
  QPushButton levelToolButton;
  CTranscodePreviewDlg preview;
  CUploadDlg uploadWindow;

  const QString tempDirectory_;
  const conversion::ConversionLibrary conversion_;
  QImage titleBand_, titleLeft_, titleRight_;
  // While no job runs the shown progress is this (0 or 100).
  float idleProgress_ = 0.0f;
  // The chosen video's timeline, read from the file at Start.
  mediainfo::PlayerTimeline videoTimeline_;
  // The chosen file's calibration as the check at Start read it, for the
  // photo or video job.
  CheckedCalibration checkedCalibration_;
  // The cancel prompt while it is shown: a job that ends withdraws it.
  platform::MessageBoxWithdrawal* cancelPrompt_ = nullptr;
  // The user chose to cancel the job and close: nothing more is shown.
  bool closeConfirmed_ = false;
  // Reports of the worker waiting for this thread.
  mutable std::mutex mailboxLock_;
  std::string startedOutput_;
  std::optional<VideoJobOutcome> endedOutcome_;
  chrome::WindowDrag drag_;
  platform::WindowTimers timers_{this, [this](int id) { OnTimer(id); }};
  // Last: its worker reports to the members above until it has ended.
  VideoJob job_;
  // A display that goes away ends the process at once: the job is stopped
  // and its partial output removed first.
  platform::DisplayLossCleanup displayLoss_{[this] { job_.CancelForClose(); }};
};
