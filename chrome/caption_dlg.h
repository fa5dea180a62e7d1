#pragma once
// CCaptionDlg, the caption bar along the top of the player window: the
// product text, the file title and the min, max and close buttons. A press
// on the bar itself moves the window; a double-click toggles full screen.
// Every button and the hover and leave of the bar post a message to the
// parent window.
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include "chrome/window_drag.h"
#include "skin/button_ex.h"

class CCaptionDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 345;
  static constexpr int kMinId = 1064;
  static constexpr int kMaxId = 1065;
  static constexpr int kCloseId = 1066;
  static constexpr int kHeight = 30;

  explicit CCaptionDlg(QWidget* parent = nullptr);

  void SetFileTitle(const QString& title);
  // windowed: the max button offers to maximise, else to restore.
  void SetMaximizedLook(bool windowed);
  void LayoutControls();

  QString FileTitle() const { return title_; }
  bool IsHovered() const { return hovered_; }
  CButtonEx& MinButton() { return min_; }
  CButtonEx& MaxButton() { return max_; }
  CButtonEx& CloseButton() { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Post(unsigned message);

  CButtonEx min_, max_, close_;
  QFont font_;
  QString title_;
  QImage background_, leftEnd_, rightEnd_;
  bool hovered_ = false;
  chrome::WindowDrag drag_;
};
