#pragma once
// Temporary and per-user folders (platform/folders.h) as UTF-16 QStrings
// that hold their bytes (text_encoding.h); folders end with '/'.
#include <QString>

namespace platform {

// The temporary directory (follows TMPDIR) with a trailing '/'.
QString TempDirectory();

// The per-user data location: $XDG_DATA_HOME, else ~/.local/share, with a
// trailing '/'.
QString UserDataDirectory();
// The per-user configuration location: $XDG_CONFIG_HOME, else ~/.config,
// with a trailing '/'.
QString UserConfigDirectory();

// The default folder of an application: the temporary directory with every
// "Temp" (case-sensitive) replaced by appFolderName; when the temporary path
// holds no "Temp" (as /tmp does), the per-user data location plus
// appFolderName. Ends with '/'.
QString DefaultAppFolder(const QString& tempDirectory, const QString& appFolderName);

// Creates the folder and its parents; false when it cannot be made.
bool CreateFolder(const QString& path);

}  // namespace platform
