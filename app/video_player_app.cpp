#include "app/video_player_app.h"

#include <QApplication>

#include "app/video_player_dlg.h"

CVideoPlayerApp::CVideoPlayerApp(QString startFile) : startFile_(std::move(startFile)) {}

bool CVideoPlayerApp::InitInstance() {
  CVideoPlayerDlg dialog;
  if (!startFile_.isEmpty()) dialog.OpenAtStart(startFile_);
  dialog.exec();
  return false;
}

int CVideoPlayerApp::ExitInstance() { return 0; }
