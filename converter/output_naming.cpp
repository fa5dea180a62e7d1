#include "converter/output_naming.h"

#include "platform/file_name_text.h"
#include "platform/files.h"

namespace {

// Every occurrence of what in text replaced by with, where it begins and
// ends between characters: a byte of a multi-byte character, or one that
// stands for itself, is no match for part of another character.
std::string ReplaceCharacters(const std::string& text, const std::string& what, const std::string& with) {
  std::string replaced;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, what.size(), what) == 0) {
      std::size_t end = at;
      while (end < at + what.size()) end += platform::FileNameCharacterLength(text, end);
      if (end == at + what.size()) {
        replaced += with;
        at = end;
        continue;
      }
    }
    const std::size_t length = platform::FileNameCharacterLength(text, at);
    replaced.append(text, at, length);
    at += length;
  }
  return replaced;
}

// Every occurrence of an ASCII text: its bytes are characters of their own
// wherever they stand.
std::string ReplaceAscii(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string OutputNameWithExtension(const std::string& name, const std::string& extension) {
  const std::size_t dot = name.rfind('.');
  const std::string oldExtension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // The text replacement is the rule (a.mov.mov keeps both in step); a
  // name without an extension would otherwise be replaced whole or, with
  // an empty search text, everywhere.
  if (oldExtension.empty()) return (dot == std::string::npos ? name + '.' : name) + extension;
  return ReplaceCharacters(name, oldExtension, extension);
}

}  // namespace

std::string BuildOutputPath(const std::string& outputDirectory, const std::string& fileName,
                            OutputKind kind, const std::function<bool(const std::string&)>& takeName) {
  const std::string extension = kind == OutputKind::kPhoto ? "jpg" : "mp4";
  std::string name = OutputNameWithExtension(fileName, extension);
  std::string suffix = "." + extension;
  for (int n = 0; n < kMaxOutputNameAttempts; ++n) {
    const std::string numbered = "_Nivaro360_" + std::to_string(n) + "." + extension;
    // Every occurrence of the previous suffix takes the new number; when
    // none is left (the extension text vanished from the name) the number
    // is appended, so the loop always moves on.
    if (name.find(suffix) != std::string::npos) name = ReplaceAscii(name, suffix, numbered);
    else name += numbered;
    suffix = numbered;
    const std::string candidate = outputDirectory + name;
    // Something of that name on disk, a link to nothing included: writing
    // through a dangling link would create its target elsewhere.
    if (!platform::PathExists(candidate) && (!takeName || takeName(candidate))) return candidate;
  }
  return std::string();
}

std::string FileNameOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
