#include "converter/output_naming.h"

#include <QFile>

#include <sys/stat.h>

#include "platform/text_encoding.h"

namespace {

// Something of that name is on disk, a link to nothing included: writing
// through a dangling link would create its target elsewhere.
bool PathIsTaken(const QString& path) {
  bool converted = false;
  const std::string bytes = platform::ToUtf8(path, &converted);
  struct stat status {};
  return converted && ::lstat(bytes.c_str(), &status) == 0;
}

QString OutputNameWithExtension(QString name, const QString& extension) {
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString oldExtension = dot < 0 ? QString() : name.mid(dot + 1);
  // The text replacement is the rule (a.mov.mov keeps both in step); a
  // name without an extension would otherwise be replaced whole or, with
  // an empty search text, everywhere.
  if (oldExtension.isEmpty()) return (dot < 0 ? name + u'.' : name) + extension;
  return name.replace(oldExtension, extension);
}

}  // namespace

QString BuildOutputPath(const QString& outputDirectory, const QString& fileName, OutputKind kind) {
  return BuildOutputPath(outputDirectory, fileName, kind, nullptr);
}

QString BuildOutputPath(const QString& outputDirectory, const QString& fileName, OutputKind kind,
                        const std::function<bool(const QString&)>& takeName) {
  const QString extension = kind == OutputKind::kPhoto ? QStringLiteral("jpg") : QStringLiteral("mp4");
  QString name = OutputNameWithExtension(fileName, extension);
  QString suffix = u'.' + extension;
  for (int n = 0; n < kMaxOutputNameAttempts; ++n) {
    const QString numbered = QStringLiteral("_Nivaro360_%1.%2").arg(n).arg(extension);
    // Every occurrence of the previous suffix takes the new number; when
    // none is left (the extension text vanished from the name) the number
    // is appended, so the loop always moves on.
    if (name.contains(suffix)) name.replace(suffix, numbered);
    else name += numbered;
    suffix = numbered;
    const QString candidate = outputDirectory + name;
    if (!PathIsTaken(candidate) && (!takeName || takeName(candidate))) return candidate;
  }
  return QString();
}

std::string OutputPathFor(const std::string& outputDirectory, const std::string& sourcePath,
                          OutputKind kind) {
  const QString source = platform::DecodeFileName(sourcePath.c_str());
  const QString output = BuildOutputPath(platform::DecodeFileName(outputDirectory.c_str()),
                                         source.mid(source.lastIndexOf(u'/') + 1), kind);
  return output.isEmpty() ? std::string() : platform::ToUtf8(output, nullptr);
}
