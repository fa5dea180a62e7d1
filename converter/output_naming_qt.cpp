/*
 * Turns both texts into bytes, lets the std::string overload choose the name and decodes its
 * answer; a text that fails to convert ends it before that search.
 */
#include "converter/output_naming_qt.h"

#include "platform/text_encoding.h"

QString BuildOutputPath(const QString& outputDirectory, const QString& fileName, OutputKind kind) {
  bool folderNamed = false;
  bool fileNamed = false;
  const std::string folder = platform::ToUtf8(outputDirectory, &folderNamed);
  const std::string name = platform::ToUtf8(fileName, &fileNamed);
  if (!folderNamed || !fileNamed) return QString();
  return platform::DecodeFileName(QByteArray::fromStdString(BuildOutputPath(folder, name, kind)));
}
