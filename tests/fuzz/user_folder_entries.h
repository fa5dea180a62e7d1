#pragma once
// The entry function of the player's settings-file fuzz target: the raw
// UTF-16LE "playerglobal.ini" as the player finds it in the temporary
// directory, and the per-user folder resolved from it. Aborts when a
// promise is broken.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "app/user_folder.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/private_folder.h"
#include "fuzz/settings_entries.h"

namespace stitch_fuzz {

// The player reads at most this many units of its settings file.
inline constexpr int kUserFolderUnits = 256;

// The input as "playerglobal.ini" in a private folder named Temp: the
// folder is the file's text up to its first NUL unit or the unit limit,
// and a file that was read leaves the default folder (Temp renamed)
// uncreated.
inline void fuzz_user_folder(const std::uint8_t* data, std::size_t size) {
  const QString root = QString::fromStdString(private_folder().string());
  const QString temp = root + "/Temp/";
  require(QDir().mkpath(temp));
  const QString path = temp + "playerglobal.ini";
  {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
            static_cast<qint64>(size));
  }
  require(ResolveUserFolder(temp) == expected_setting(data, size, kUserFolderUnits));
  require(!QFile::exists(root + "/Torvex360 Player"));
  QFile::remove(path);
}

}  // namespace stitch_fuzz
