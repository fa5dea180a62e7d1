#pragma once
// Temporary and per-user folders as byte paths, without Qt (the Qt layer's
// paths.h shows them as text). Folders end with '/'.
#include <string>

namespace platform {

// The temporary directory: TMPDIR (else /tmp) made canonical, with a
// trailing '/'; "/" when it names no existing folder.
std::string TempFolder();

// The per-user data location: $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataFolder();
// The per-user configuration location: $XDG_CONFIG_HOME, else ~/.config.
std::string UserConfigFolder();

// The default folder of an application: tempFolder with every "Temp"
// (case-sensitive) replaced by appFolderName; when it holds no "Temp" (as
// /tmp does), the per-user data location plus appFolderName.
std::string AppFolder(const std::string& tempFolder, const std::string& appFolderName);

// Creates the folder and its parents; false when it cannot be made.
bool MakeFolder(const std::string& path);

}  // namespace platform
