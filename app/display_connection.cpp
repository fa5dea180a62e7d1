#include "app/display_connection.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

// After Qt: Xlib's macros (None, Bool, ...) would break Qt's headers.
#include <X11/Xlib.h>

#include "platform/display_loss.h"

namespace {

QtMessageHandler previousHandler = nullptr;

int OnXlibConnectionLost(Display* /*display*/) {
  platform::EndForLostDisplay("an Xlib connection was lost");
}

// The toolkit reports its broken connection as a warning and calls exit()
// right after it.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousHandler != nullptr)
    previousHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")))
    platform::EndForLostDisplay("the toolkit's connection broke");
}

}  // namespace

bool XDisplayReachable() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
  if (platform.isEmpty() && !qgetenv("WAYLAND_DISPLAY").isEmpty()) return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

void EndCleanlyWhenTheDisplayGoes() {
  XSetIOErrorHandler(&OnXlibConnectionLost);
  previousHandler = qInstallMessageHandler(&OnToolkitMessage);
}
