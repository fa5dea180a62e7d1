#pragma once
// CVideoPlayerApp: runs the player window (or, on its own, the converter
// window) modally; when it ends, the process ends.
#include <QString>

class CVideoPlayerApp {
 public:
  // startFile: a file to open at start, as if dropped on the window.
  // converterOnly: the converter window alone, with startFile as its
  // source.
  explicit CVideoPlayerApp(QString startFile = QString(), bool converterOnly = false);
  // Runs the player window; returns false once it has ended.
  bool InitInstance();
  int ExitInstance();

 private:
  void RunConverter();
  QString startFile_;
  bool converterOnly_ = false;
};
