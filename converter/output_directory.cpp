/*
 * Remembers the output folder as text in a settings file and works out the folder a conversion
 * writes to. Reading and writing both try the temporary folder first and the per-user place
 * second, so a stored value is found again by the same order. ResolveOutputDirectory consults that
 * setting only when the caller chose no folder, and falls back to the default one.
 */
#include "converter/output_directory.h"

#include "platform/file_name_text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/utf16_settings_file.h"

std::string OutputDirectorySettingFile(const std::string& tempFolder) {
  return tempFolder + kOutputDirectorySettingName;
}

std::string PerUserOutputDirectorySettingFile() {
  return platform::UserConfigFolder() + kConverterFolderName + '/' + kOutputDirectorySettingName;
}

std::optional<std::u16string> StoredOutputDirectory(const std::string& tempFolder) {
  // Only a failed read moves on to the second place; a file read as empty text ends the search.
  for (const std::string& path : {OutputDirectorySettingFile(tempFolder), PerUserOutputDirectorySettingFile()}) {
    if (auto stored = platform::ReadUtf16File(path, kOutputDirectorySettingUnits)) return stored;
  }
  return std::nullopt;
}

std::string DefaultOutputDirectory(const std::string& tempFolder) {
  const std::string folder = platform::AppFolder(tempFolder, kConverterFolderName);
  return platform::MakeFolder(folder) ? folder : std::string();
}

bool StoreOutputDirectory(const std::string& tempFolder, std::u16string_view outputDirectory) {
  if (outputDirectory.empty()) return false;
  const std::string perUser = PerUserOutputDirectorySettingFile();
  if (platform::WriteUtf16File(OutputDirectorySettingFile(tempFolder), outputDirectory)) {
    // A copy left here would take effect again once the temporary file is gone.
    platform::RemoveFile(perUser);  // one place holds the setting
    return true;
  }
  return platform::MakeFolder(perUser.substr(0, perUser.rfind('/') + 1)) &&
         platform::WriteUtf16File(perUser, outputDirectory);
}

std::optional<std::string> ResolveOutputDirectory(const std::string& chosen) {
  if (chosen.empty()) {
    const std::string temp = platform::TempFolder();
    if (const std::optional<std::u16string> stored = StoredOutputDirectory(temp))
      return platform::FileNameBytes(*stored);
    return DefaultOutputDirectory(temp);
  }
  if (!platform::IsFolder(chosen)) return std::nullopt;
  // "/a/b" becomes "/a/b/", since file names are appended directly.
  return chosen.back() == '/' ? chosen : chosen + '/';
}
