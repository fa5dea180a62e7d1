#pragma once
// CVideoPlayerApp: runs the player window modally; when it ends, the
// process ends.
#include <QString>

class CVideoPlayerApp {
 public:
  // startFile: a file to open at start, as if dropped on the window.
  explicit CVideoPlayerApp(QString startFile = QString());
  // Runs the player window; returns false once it has ended.
  bool InitInstance();
  int ExitInstance();

 private:
  QString startFile_;
};
