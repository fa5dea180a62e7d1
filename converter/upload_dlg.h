#pragma once
// CUploadDlg, the converter's upload window: a small child panel with one
// button per video service. A button opens the service's upload page in
// the browser and hides the panel.
#include <QWidget>

#include "converter/upload_pages.h"
#include "skin/button_ex.h"

class CUploadDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 454;
  static constexpr int kYoutubeId = 1033;
  static constexpr int kFacebookId = 1034;
  static constexpr int kYoukuId = 1035;
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 150;

  explicit CUploadDlg(QWidget* parent);

  CButtonEx& Button(UploadService service);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OpenUploadPage(UploadService service);

  CButtonEx youtube_;
  CButtonEx facebook_;
  CButtonEx youku_;
};
