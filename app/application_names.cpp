/*
 * Sets Qt's process-wide application names and builds window titles from the display name set
 * there.
 */
#include "app/application_names.h"

#include <QGuiApplication>

void NameApplication(bool converterOnly) {
  QGuiApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QGuiApplication::setApplicationDisplayName(
      QString::fromLatin1(converterOnly ? kConverterDisplayName : kPlayerDisplayName));
  QGuiApplication::setDesktopFileName(converterOnly ? QStringLiteral("org.nivaro.PlayerConverter")
                                                    : QStringLiteral("org.nivaro.Player"));
}

QString PlayerWindowTitle(const QString& fileTitle) {
  // Read back from Qt, so NameApplication has to run first; until then Qt falls back to the
  // application name.
  const QString product = QGuiApplication::applicationDisplayName();
  if (fileTitle.isEmpty()) return product;
  return fileTitle + QString::fromUtf8(" \u2013 ") + product;
}
