#pragma once
// CFloatDlg, the floating view panel: a strip 30 pixels high below the
// caption bar with the view buttons that suit the opened file, Direction
// (turn the picture over) and Reset. Each button posts UM_VIEW_COMMAND to
// the player window; hover and leave post the panel's show and hide cues.
// A frameless tool window owned by the player window, placed in screen
// coordinates.
#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/messages.h"
#include "skin/button_ex.h"

class CFloatDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 390;
  static constexpr int kDirectionId = 1048;
  static constexpr int kResetId = 1005;
  static constexpr int kSphereId = 1152;
  static constexpr int kTileId = 1006;
  static constexpr int kHalfballId = 1150;
  static constexpr int kIndomeId = 1066;
  static constexpr int kLayerId = 1151;
  static constexpr int kHeight = 30;

  explicit CFloatDlg(QWidget* parent = nullptr);

  // Chooses the buttons for the opened file as the player core read it
  // (camera type as get_camera_type gives it, frame size, photo or video):
  // dome views for a single-lens camera file, sphere views for a dual-lens
  // camera file or a 2:1 file, none otherwise.
  void ConfigureForMedia(int cameraType, int width, int height, bool still);
  void LayoutButtons();

  bool IsTurnedOver() const { return direction_; }
  bool IsStill() const { return still_; }
  int CameraType() const { return cameraType_; }
  int MediaWidth() const { return mediaWidth_; }
  int MediaHeight() const { return mediaHeight_; }
  // The button with a control id of the panel's, null for another id.
  CButtonEx* Button(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct ViewButton {
    CButtonEx* button;
    int id;
    int normal;
    int selected;
    int command;
  };
  bool HasViews() const;
  void OnView(const ViewButton& clicked);
  void OnDirection();
  void Select(const ViewButton& view);
  void Unselect(const ViewButton& view);
  void Post(unsigned message, platform::LParam lParam = 0);

  CButtonEx directionButton_, reset_, sphere_, tile_, halfball_, indome_, layer_;
  const ViewButton sphereView_, tileView_, halfballView_, indomeView_, layerView_;
  bool direction_ = false;
  bool still_ = false;
  int cameraType_ = 0;
  int mediaWidth_ = 0;
  int mediaHeight_ = 0;
  QImage background_;
};
