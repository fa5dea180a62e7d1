// nivaro-player [FILE]: the panoramic player. With FILE it opens that file
// at start, as a drop on the window would.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/video_player_app.h"

namespace {

// Qt aborts with a terse message when there is no display; say it plainly.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "nivaro-player: no display found (DISPLAY is not set). The player needs a "
                 "graphical desktop; run it there, or under Xvfb.\n");
    return 1;
  }
  // The C library follows the user's locale, set here once before any
  // thread starts: setlocale is process-wide and not thread-safe.
  std::setlocale(LC_ALL, "");
  QApplication application(argc, argv);
  QApplication::setApplicationName("VideoPlayer");
  QStringList arguments = QApplication::arguments();
  CVideoPlayerApp app(arguments.size() > 1 ? arguments.at(1) : QString());
  app.InitInstance();
  return app.ExitInstance();
}
