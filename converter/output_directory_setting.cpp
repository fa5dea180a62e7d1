/*
 * Gives the window a QString face on the byte-path functions, which do the reading, writing and
 * fallback. Text is converted to bytes going in and decoded coming out.
 */
#include "converter/output_directory_setting.h"

#include "platform/text_encoding.h"

namespace {

QString Shown(const std::string& path) { return platform::DecodeFileName(QByteArray::fromStdString(path)); }

}  // namespace

QString OutputDirectorySettingPath(const QString& tempDirectory) {
  return tempDirectory + QLatin1String(kOutputDirectorySettingName);
}

QString PerUserOutputDirectorySettingPath() { return Shown(PerUserOutputDirectorySettingFile()); }

QString LoadOutputDirectory(const QString& tempDirectory) {
  bool named = false;
  const std::string temp = platform::ToUtf8(tempDirectory, &named);
  // Without a byte form of the temporary path, neither the stored nor the default folder is looked
  // up.
  if (!named) return QString();
  if (const std::optional<std::u16string> stored = StoredOutputDirectory(temp))
    return platform::TextOfUnits(*stored);
  return Shown(DefaultOutputDirectory(temp));
}

bool SaveOutputDirectory(const QString& tempDirectory, const QString& outputDirectory) {
  bool named = false;
  const std::string temp = platform::ToUtf8(tempDirectory, &named);
  // The && keeps a failed conversion from writing under a wrong path.
  return named && StoreOutputDirectory(temp, platform::UnitsOf(outputDirectory));
}
