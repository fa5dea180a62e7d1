#pragma once
// The entry function of the settings-file fuzz target: the raw UTF-16LE
// settings file as the reader takes it, and the output directory read out
// of it. Aborts when a promise is broken.
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "converter/output_directory_setting.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/private_folder.h"
#include "platform/settings_file.h"

namespace stitch_fuzz {

// What the file's bytes say, as the format defines it: little-endian units
// up to the first NUL unit, the unit limit, or the last whole unit.
inline QString expected_setting(const std::uint8_t* data, std::size_t size, int max_units) {
  QString text;
  for (std::size_t i = 0; i + 1 < size && text.size() < max_units; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text.append(QChar(unit));
  }
  return text;
}

// The input as the settings file in a private temporary directory, read at
// a unit limit taken from its length and at the output directory's limit;
// what is read is written back and read again unchanged; a chosen output
// directory made of the text resolves to a folder path or to nothing.
inline void fuzz_settings_file(const std::uint8_t* data, std::size_t size) {
  const QString folder = QString::fromStdString(private_folder().string()) + u'/';
  const QString path = OutputDirectorySettingPath(folder);
  {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
            static_cast<qint64>(size));
  }
  const int limit = 1 + static_cast<int>(size % 300);
  const std::optional<QString> read = platform::ReadUtf16SettingsFile(path, limit);
  require(read.has_value() && *read == expected_setting(data, size, limit));

  const QString directory = LoadOutputDirectory(folder);
  require(directory == expected_setting(data, size, kOutputDirectorySettingUnits));

  if (!directory.isEmpty()) {
    require(platform::WriteUtf16SettingsFile(path, directory));
    require(LoadOutputDirectory(folder) == directory);
    const std::optional<std::string> resolved =
        ResolveOutputDirectory(QFile::encodeName(directory).toStdString());
    require(!resolved || (!resolved->empty() && resolved->back() == '/'));
  }
  QFile::remove(path);
}

}  // namespace stitch_fuzz
