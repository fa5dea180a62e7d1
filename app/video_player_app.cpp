#include "app/video_player_app.h"

#include <QApplication>

#include "app/video_player_dlg.h"
#include "converter/composite_dlg.h"
#include "libconvert/conversion_binding.h"
#include "platform/paths.h"
#include "player/media_files.h"

CVideoPlayerApp::CVideoPlayerApp(QString startFile, bool converterOnly)
    : startFile_(std::move(startFile)), converterOnly_(converterOnly) {}

bool CVideoPlayerApp::InitInstance() {
  if (converterOnly_) {
    RunConverter();
    return false;
  }
  CVideoPlayerDlg dialog;
  if (!startFile_.isEmpty()) dialog.OpenAtStart(startFile_);
  dialog.exec();
  return false;
}

// Without a player the converter has no owner: its Min button minimises
// it alone, and the file comes as if chosen with Add.
void CVideoPlayerApp::RunConverter() {
  CCompositeDlg converter(nullptr, platform::TempDirectory(), conversion::LoadConversionLibrary());
  if (!startFile_.isEmpty()) converter.SelectSource(IsStillImageFile(startFile_), false, startFile_);
  converter.exec();
}

int CVideoPlayerApp::ExitInstance() { return 0; }
