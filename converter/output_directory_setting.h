#pragma once
// The converter's output directory setting (output_directory.h) for the
// converter window: paths and the stored directory as QStrings that keep
// their bytes (platform/text_encoding.h).
#include <QString>

#include "converter/output_directory.h"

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
