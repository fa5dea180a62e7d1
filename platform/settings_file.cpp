/*
 * Converts the path to bytes and the text to or from UTF-16 units around the byte-level reader and
 * writer; a path that names no file fails before either is called.
 */
#include "platform/settings_file.h"

#include "platform/text_encoding.h"
#include "platform/utf16_settings_file.h"

namespace platform {

std::optional<QString> ReadUtf16SettingsFile(const QString& path, int maxUnits) {
  bool named = false;
  const std::string bytes = ToUtf8(path, &named);
  if (!named) return std::nullopt;
  const std::optional<std::u16string> text = ReadUtf16File(bytes, maxUnits);
  if (!text) return std::nullopt;
  return TextOfUnits(*text);
}

bool WriteUtf16SettingsFile(const QString& path, const QString& text) {
  bool named = false;
  const std::string bytes = ToUtf8(path, &named);
  return named && WriteUtf16File(bytes, UnitsOf(text));
}

}  // namespace platform
