#pragma once
// The converter's naming rule for stitched files, shared by the converter
// window (output_naming_qt.h) and nivaro-convert. Paths are bytes; a name
// that is not valid UTF-8 is read character by character as the window
// shows it (platform/file_name_text.h).
#include <functional>
#include <string>

enum class OutputKind { kPhoto, kVideo };

inline constexpr int kMaxOutputNameAttempts = 100000;

// The path of a new output in outputDirectory (used as a prefix as it is, so
// it ends with '/' or is empty) for the source file name fileName (no
// folder): the extension text is replaced by "jpg" or "mp4" everywhere in
// the name, then "_Nivaro360_<n>" is put before the new extension with the
// first n whose path names nothing on disk (a dangling link counts as
// something) and that takeName, when given, accepts (the converter's
// reservation takes the name there and then). A name without '.' or
// ending with '.' gets the new extension appended. Empty when no free name
// is found within kMaxOutputNameAttempts.
std::string BuildOutputPath(const std::string& outputDirectory, const std::string& fileName,
                            OutputKind kind,
                            const std::function<bool(const std::string&)>& takeName = nullptr);

// The file name part of a path: the text after its last '/'.
std::string FileNameOfPath(const std::string& path);
