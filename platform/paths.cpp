/*
 * Builds folder names from the environment and the home directory, passing each through one helper
 * for its final slash. Only CreateFolder makes anything on disk; the other functions may name
 * folders that do not exist yet.
 */
#include "platform/paths.h"

#include <QDir>

namespace platform {
namespace {

QString WithTrailingSlash(QString path) {
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

}  // namespace

QString TempDirectory() { return WithTrailingSlash(QDir::tempPath()); }

QString UserDataDirectory() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // The XDG rules ignore a relative value.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  // cleanPath drops doubled and trailing slashes, so the final one is added after it: "/data//x/"
  // becomes "/data/x" and then "/data/x/".
  return WithTrailingSlash(QDir::cleanPath(base));
}

QString UserConfigDirectory() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return WithTrailingSlash(QDir::cleanPath(base));
}

QString DefaultAppFolder(const QString& tempDirectory, const QString& appFolderName) {
  // With appFolderName "App", "/mnt/Temp/" gives "/mnt/App/", while "/tmp/" falls through to the
  // data folder's "App/".
  if (tempDirectory.contains(QStringLiteral("Temp"))) {
    QString folder = tempDirectory;
    folder.replace(QStringLiteral("Temp"), appFolderName);
    return WithTrailingSlash(folder);
  }
  return WithTrailingSlash(UserDataDirectory() + appFolderName);
}

// mkpath also returns true for a folder that already exists, so calling this again is no failure.
bool CreateFolder(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

}  // namespace platform
