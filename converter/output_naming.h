#pragma once
// The converter's naming rule for stitched files, shared by the converter
// window and nivaro-convert.
#include <QString>
#include <functional>
#include <string>

enum class OutputKind { kPhoto, kVideo };

// The path of a new output in outputDirectory (used as a prefix as it is, so
// it ends with '/' or is empty) for the source file name fileName (no
// folder): the extension text is replaced by "jpg" or "mp4" everywhere in
// the name, then "_Nivaro360_<n>" is put before the new extension with the
// first n whose path names nothing on disk (a dangling link counts as
// something). A name without '.' or ending with '.' gets the new extension
// appended. Empty when no free name is found within kMaxOutputNameAttempts.
QString BuildOutputPath(const QString& outputDirectory, const QString& fileName, OutputKind kind);

// The same rule with another test of a free name: the first candidate
// whose path names nothing on disk and that takeName accepts (the
// converter's reservation takes the name there and then).
QString BuildOutputPath(const QString& outputDirectory, const QString& fileName, OutputKind kind,
                        const std::function<bool(const QString&)>& takeName);

inline constexpr int kMaxOutputNameAttempts = 100000;

// The same for the narrow (UTF-8) paths the engine and the library take:
// the output path for the file named by sourcePath (the text after its last
// '/'). Empty when no free name is found.
std::string OutputPathFor(const std::string& outputDirectory, const std::string& sourcePath,
                          OutputKind kind);
