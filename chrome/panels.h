#pragma once
// The player window's three skinned panels. Each is an empty child for now
// with the object name of its template; the window places them.
#include <QWidget>

class CCaptionDlg : public QWidget {
 public:
  static constexpr int kTemplateId = 345;
  explicit CCaptionDlg(QWidget* parent = nullptr);
};

class CBOTTOMDLG : public QWidget {
 public:
  static constexpr int kTemplateId = 346;
  explicit CBOTTOMDLG(QWidget* parent = nullptr);
};

// A popup placed in screen coordinates below the caption bar.
class CFloatDlg : public QWidget {
 public:
  static constexpr int kTemplateId = 390;
  explicit CFloatDlg(QWidget* parent = nullptr);
};
