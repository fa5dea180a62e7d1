#pragma once
// The converter's output directory, kept between runs in the settings file
// "nivaroplayerglobal.ini" of the temporary directory (raw UTF-16LE), read
// and written without Qt; output_directory_setting.h gives the window the
// same as text.
//
// The temporary directory is shared: the name there may be taken by another
// user's file, which this user may neither read nor replace. The setting
// then lives under the same name in the per-user configuration folder
// ($XDG_CONFIG_HOME/Nivaro Converter and Player/), read when the temporary
// directory holds no readable file of ours. Paths are bytes.
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kOutputDirectorySettingName[] = "nivaroplayerglobal.ini";
inline constexpr char kConverterFolderName[] = "Nivaro Converter and Player";
// At most this many UTF-16 units are read from the settings file.
inline constexpr int kOutputDirectorySettingUnits = 256;

// tempFolder ends with '/'.
std::string OutputDirectorySettingFile(const std::string& tempFolder);
// The per-user place of the same file.
std::string PerUserOutputDirectorySettingFile();

// The stored directory when a settings file can be read (its text up to
// the first NUL, possibly empty).
std::optional<std::u16string> StoredOutputDirectory(const std::string& tempFolder);

// The default folder (platform::AppFolder with "Nivaro Converter and
// Player"), created when missing; empty when it cannot be created.
std::string DefaultOutputDirectory(const std::string& tempFolder);

// Replaces the settings file with outputDirectory (in the temporary
// directory, else in the per-user place); nothing is written for an empty
// directory. false when neither can be written.
bool StoreOutputDirectory(const std::string& tempFolder, std::u16string_view outputDirectory);

// nivaro-convert's output directory: chosen, with a trailing '/', when it
// names a folder; the converter window's directory (the stored one, else
// the default) when chosen is empty; nothing when chosen names no folder
// or the stored text names no file.
std::optional<std::string> ResolveOutputDirectory(const std::string& chosen);
