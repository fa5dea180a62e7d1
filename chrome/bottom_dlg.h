#pragma once
// CBOTTOMDLG, the control bar along the bottom of the player window: play
// or pause, stop, mute, "Open file" and "Converter", the seek bar, the
// volume bar and the elapsed and total times. It does no playback work:
// each control posts a player window message to the parent window.
#include <QBrush>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdint>

#include "platform/messages.h"
#include "skin/button_ex.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/slider_volume.h"

class CBOTTOMDLG : public QWidget, public platform::MessageTarget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 346;
  static constexpr int kPlayId = 1048;
  static constexpr int kStopId = 1067;
  static constexpr int kVolId = 1005;
  static constexpr int kOpenDirId = 1006;
  static constexpr int kConverterId = 1007;
  static constexpr int kSeekId = 1069;
  static constexpr int kVolumeId = 1043;
  static constexpr int kElapsedId = 1072;
  static constexpr int kTotalId = 1073;
  static constexpr int kHeight = 55;
  static constexpr int kVolumeMaximum = 80;
  static constexpr int kVolumeStart = 50;
  // wParam of the slider messages to the player window.
  static constexpr platform::WParam kVolumeWParam = 1021;
  static constexpr platform::WParam kSeekWParam = 1020;

  explicit CBOTTOMDLG(QWidget* parent = nullptr);

  void UpdatePlayButton(bool pauseLook);
  // Unless the seek bar is being dragged, its thumb goes to percent; the
  // elapsed text shows elapsed.
  void UpdateTimeDisplay(int percent, std::int64_t elapsedMs);
  void SetTotalTime(std::int64_t totalMs);
  // The sound-on look with the mute flag clear.
  void ShowSoundOn();
  void LayoutControls();

  bool IsMuted() const { return muted_; }
  bool ShowsPauseLook() const { return pauseLook_; }
  CButtonEx& PlayButton() { return play_; }
  CButtonEx& StopButton() { return stop_; }
  CButtonEx& VolButton() { return vol_; }
  CButtonEx& OpenFileButton() { return openFile_; }
  CButtonEx& ConverterButton() { return converter_; }
  CSliderCtrlEx& SeekSlider() { return seek_; }
  CSliderVolume& VolumeSlider() { return volume_; }
  QString ElapsedText() const { return elapsed_.text(); }
  QString TotalText() const { return total_.text(); }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetupButtons();
  void SetupTimeText(QLabel& text, int id);
  void OnScroll(platform::LParam controlId);
  void ToggleMute();
  // Right and Down step a frame wherever the keyboard focus is in the bar.
  bool IsNextFrameKey(const QEvent* event) const;
  void Post(unsigned message, platform::WParam wParam = 0, platform::LParam lParam = 0);

  CButtonEx play_, stop_, vol_, openFile_, converter_;
  CSliderCtrlEx seek_;
  CSliderVolume volume_;
  QLabel elapsed_, total_;
  QBrush textBrush_;
  QImage middle_, centre_, leftEnd_, rightEnd_;
  bool muted_ = false;
  bool pauseLook_ = false;
};
