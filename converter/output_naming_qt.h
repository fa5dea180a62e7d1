#pragma once
// The naming rule (output_naming.h) for the converter window's text: paths
// held as QStrings that keep their bytes (platform/text_encoding.h).
#include <QString>

#include "converter/output_naming.h"

// BuildOutputPath on the bytes the texts hold; empty when no free name is
// found or a text names no file.
QString BuildOutputPath(const QString& outputDirectory, const QString& fileName, OutputKind kind);
