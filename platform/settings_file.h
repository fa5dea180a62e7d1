#pragma once
// The raw UTF-16LE settings files of the temporary directory
// (platform/utf16_settings_file.h) for QString paths and text: no byte-order
// mark, no terminator. Because the temporary directory is shared with other
// users, a file is read only when it is a regular file owned by the current
// user and not a symbolic link, and it is written by atomically replacing it.
#include <QString>
#include <optional>

namespace platform {

// Reads up to maxUnits UTF-16 code units; the text ends at the first NUL
// unit or after the units read. Empty when the file is missing, unreadable,
// a link, not a regular file or owned by someone else.
std::optional<QString> ReadUtf16SettingsFile(const QString& path, int maxUnits);

// Writes text as UTF-16LE through a temporary file in the same folder that
// then replaces path. False when anything fails; path is then unchanged.
bool WriteUtf16SettingsFile(const QString& path, const QString& text);

}  // namespace platform
