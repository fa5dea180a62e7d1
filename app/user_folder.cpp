/*
 * A stored path is returned as read, without being created; only the fallback folder built from
 * tempDirectory is created here.
 */
#include "app/user_folder.h"

#include "platform/paths.h"
#include "platform/settings_file.h"

QString ResolveUserFolder(const QString& tempDirectory) {
  constexpr int kMaxUnits = 256;
  if (auto stored = platform::ReadUtf16SettingsFile(tempDirectory + "playerglobal.ini", kMaxUnits))
    return *stored;
  QString folder = platform::DefaultAppFolder(tempDirectory, "Torvex360 Player");
  platform::CreateFolder(folder);
  return folder;
}
