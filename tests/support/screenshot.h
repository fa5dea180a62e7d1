#pragma once
// Saves what the X server shows of a window (with its native children, such
// as an OpenGL surface) as a PNG in $NIVARO_SCREENSHOT_DIR; nothing when the
// variable is unset. For looking at windows, not for checking them.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testing_support {

inline void SaveScreenshot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("NIVARO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QCoreApplication::processEvents();
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QRect frame = window.frameGeometry();
  screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .save(folder + "/" + name + ".png");
}

}  // namespace testing_support
