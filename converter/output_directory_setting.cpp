#include "converter/output_directory_setting.h"

#include <QFile>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/settings_file.h"

QString OutputDirectorySettingPath(const QString& tempDirectory) {
  return tempDirectory + QLatin1String(kOutputDirectorySettingName);
}

QString LoadOutputDirectory(const QString& tempDirectory) {
  const std::optional<QString> stored = platform::ReadUtf16SettingsFile(
      OutputDirectorySettingPath(tempDirectory), kOutputDirectorySettingUnits);
  if (stored) return *stored;
  const QString folder =
      platform::DefaultAppFolder(tempDirectory, QLatin1String(kConverterFolderName));
  return platform::CreateFolder(folder) ? folder : QString();
}

bool SaveOutputDirectory(const QString& tempDirectory, const QString& outputDirectory) {
  if (outputDirectory.isEmpty()) return false;
  return platform::WriteUtf16SettingsFile(OutputDirectorySettingPath(tempDirectory),
                                          outputDirectory);
}

std::optional<std::string> ResolveOutputDirectory(const std::string& chosen) {
  if (chosen.empty())
    return QFile::encodeName(LoadOutputDirectory(platform::TempDirectory())).toStdString();
  if (!platform::IsFolder(chosen)) return std::nullopt;
  return chosen.back() == '/' ? chosen : chosen + '/';
}
