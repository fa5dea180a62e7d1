/*
 * Finds, loads and saves the folder that converted files go to. Reading and writing both try the
 * temporary directory first and the per-user folder second; loading falls back on a default
 * folder, and ResolveOutputDirectory puts a caller's own choice before all that.
 */
#include "converter/output_directory_setting.h"

#include <QFile>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settings_file.h"

QString OutputDirectorySettingPath(const QString& tempDirectory) {
  return tempDirectory + QLatin1String(kOutputDirectorySettingName);
}

QString PerUserOutputDirectorySettingPath() {
  return platform::UserConfigDirectory() + QLatin1String(kConverterFolderName) + u'/' +
         QLatin1String(kOutputDirectorySettingName);
}

QString LoadOutputDirectory(const QString& tempDirectory) {
  for (const QString& path :
       {OutputDirectorySettingPath(tempDirectory), PerUserOutputDirectorySettingPath()}) {
    // A stored empty text also ends the search and is returned as it is; only a file that cannot
    // be read leads on.
    if (auto stored = platform::ReadUtf16SettingsFile(path, kOutputDirectorySettingUnits))
      return *stored;
  }
  const QString folder =
      platform::DefaultAppFolder(tempDirectory, QLatin1String(kConverterFolderName));
  return platform::CreateFolder(folder) ? folder : QString();
}

bool SaveOutputDirectory(const QString& tempDirectory, const QString& outputDirectory) {
  if (outputDirectory.isEmpty()) return false;
  const QString perUser = PerUserOutputDirectorySettingPath();
  if (platform::WriteUtf16SettingsFile(OutputDirectorySettingPath(tempDirectory),
                                       outputDirectory)) {
    // Loading looks here second, so an old copy left behind would come back as the setting once
    // the temporary file is gone.
    QFile::remove(perUser);  // one place holds the setting
    return true;
  }
  return platform::CreateFolder(perUser.left(perUser.lastIndexOf(u'/') + 1)) &&
         platform::WriteUtf16SettingsFile(perUser, outputDirectory);
}

std::optional<std::string> ResolveOutputDirectory(const std::string& chosen) {
  if (chosen.empty())
    return QFile::encodeName(LoadOutputDirectory(platform::TempDirectory())).toStdString();
  if (!platform::IsFolder(chosen)) return std::nullopt;
  // chosen is not empty here, so back() is valid; "/out" becomes "/out/".
  return chosen.back() == '/' ? chosen : chosen + '/';
}
