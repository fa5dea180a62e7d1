#pragma once
// The converter's output directory, kept between runs in the settings file
// "nivaroplayerglobal.ini" of the temporary directory (raw UTF-16LE).
//
// The temporary directory is shared: the name there may be taken by another
// user's file, which this user may neither read nor replace. The setting
// then lives under the same name in the per-user configuration folder
// ($XDG_CONFIG_HOME/Nivaro Converter and Player/), read when the temporary
// directory holds no readable file of ours.
#include <QString>
#include <optional>
#include <string>

inline constexpr char kOutputDirectorySettingName[] = "nivaroplayerglobal.ini";
inline constexpr char kConverterFolderName[] = "Nivaro Converter and Player";
// At most this many UTF-16 units are read from the settings file.
inline constexpr int kOutputDirectorySettingUnits = 256;

// tempDirectory ends with '/'.
QString OutputDirectorySettingPath(const QString& tempDirectory);
// The per-user place of the same file.
QString PerUserOutputDirectorySettingPath();

// The stored directory when the settings file can be read (its text up to
// the first NUL, possibly empty); otherwise the default folder
// (platform::DefaultAppFolder with "Nivaro Converter and Player"), created
// when missing, or empty when it cannot be created.
QString LoadOutputDirectory(const QString& tempDirectory);

// Replaces the settings file with outputDirectory (in the temporary
// directory, else in the per-user place); nothing is written for an empty
// directory. false when neither can be written.
bool SaveOutputDirectory(const QString& tempDirectory, const QString& outputDirectory);

// nivaro-convert's output directory, as narrow (UTF-8) text: chosen, with a
// trailing '/', when it names a folder; the converter window's directory
// (LoadOutputDirectory) when chosen is empty; nothing when chosen names no
// folder.
std::optional<std::string> ResolveOutputDirectory(const std::string& chosen);
