// nivaro-player: the panoramic player (see app/command_line.h for its
// command line). With FILE it opens that file at start, as a drop on the
// window would; with --converter it shows the converter window instead.
#include <QApplication>
#include <QFile>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/application_names.h"
#include "app/command_line.h"
#include "app/display_connection.h"
#include "app/video_player_app.h"
#include "nivaro_version.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

// Qt aborts with a terse message when there is no display; say it plainly.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << platform::DecodeFileName(argv[i]);
  return arguments;
}

int ReportUsageError(const PlayerCommandLine& line) {
  std::fprintf(stderr, "nivaro-player: %s\n%s", qPrintable(line.error), qPrintable(PlayerUsageText()));
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no display. Qt's own options (-platform ...)
  // are only known once QApplication has taken them out, so other usage
  // errors wait for that.
  const PlayerCommandLine early = ParsePlayerCommandLine(ArgumentsOf(argc, argv));
  if (early.action == PlayerCommandLine::Action::kHelp) {
    std::fputs(qPrintable(PlayerUsageText()), stdout);
    return 0;
  }
  if (early.action == PlayerCommandLine::Action::kVersion) {
    std::printf("nivaro-player %s\n", kNivaroVersion);
    return 0;
  }
  if (!HasDisplay()) {
    if (early.action == PlayerCommandLine::Action::kUsageError) return ReportUsageError(early);
    std::fprintf(stderr,
                 "nivaro-player: no display found (DISPLAY is not set). The player needs a "
                 "graphical desktop; run it there, or under Xvfb.\n");
    return kExitNoDisplay;
  }
  if (!XDisplayReachable()) {
    if (early.action == PlayerCommandLine::Action::kUsageError) return ReportUsageError(early);
    std::fprintf(stderr, "nivaro-player: cannot connect to the display %s.\n",
                 qgetenv("DISPLAY").constData());
    return kExitNoDisplay;
  }
  // The C library follows the user's locale, set here once before any
  // thread starts: setlocale is process-wide and not thread-safe.
  std::setlocale(LC_ALL, "");
  // The converter on its own has its own desktop entry; its window class
  // (the instance part, which X takes from RESOURCE_NAME) lets a desktop
  // tell it from the player.
  const bool converterEntry = early.action == PlayerCommandLine::Action::kConverter;
  if (converterEntry) qputenv("RESOURCE_NAME", "nivaro-converter");
  QApplication application(argc, argv);
  EndCleanlyWhenTheDisplayGoes();
  NameApplication(converterEntry);
  QApplication::setApplicationVersion(QString::fromLatin1(kNivaroVersion));
  const PlayerCommandLine line = ParsePlayerCommandLine(QApplication::arguments().mid(1));
  if (line.action == PlayerCommandLine::Action::kUsageError) return ReportUsageError(line);
  const bool converterOnly = line.action == PlayerCommandLine::Action::kConverter;
  CVideoPlayerApp app(line.file, converterOnly);
  app.InitInstance();
  return app.ExitInstance();
}
