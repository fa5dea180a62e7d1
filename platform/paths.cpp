/*
 * Converts between QString paths and the byte paths that the folder functions use, so a name that
 * is not UTF-8 keeps its bytes.
 */
#include "platform/paths.h"

#include "platform/folders.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

QString Shown(const std::string& path) { return DecodeFileName(QByteArray::fromStdString(path)); }

}  // namespace

QString TempDirectory() { return Shown(TempFolder()); }

QString UserDataDirectory() { return Shown(UserDataFolder()); }

QString UserConfigDirectory() { return Shown(UserConfigFolder()); }

QString DefaultAppFolder(const QString& tempDirectory, const QString& appFolderName) {
  return Shown(AppFolder(ToUtf8(tempDirectory, nullptr), ToUtf8(appFolderName, nullptr)));
}

bool CreateFolder(const QString& path) {
  // A path that names no file stops here; its conversion is an empty string, which must not reach
  // MakeFolder.
  bool named = false;
  const std::string bytes = ToUtf8(path, &named);
  return named && MakeFolder(bytes);
}

}  // namespace platform
