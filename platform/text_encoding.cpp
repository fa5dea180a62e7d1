/*
 * Encodes to UTF-8 strictly, refusing a faulty text as a whole; the buffer version builds on the
 * string version.
 */
#include "platform/text_encoding.h"

#include <QStringEncoder>
#include <cstring>

namespace platform {

std::string ToUtf8(const QString& text, bool* ok) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  QByteArray bytes = encoder.encode(text);
  // An embedded NUL would end the text early for a reader of C strings.
  bool valid = !encoder.hasError() && !bytes.contains('\0');
  if (ok) *ok = valid;
  return valid ? bytes.toStdString() : std::string();
}

const char* ToUtf8(const QString& text, char* buffer, std::size_t capacity) {
  bool ok = false;
  std::string bytes = ToUtf8(text, &ok);
  // The added byte is the NUL: 4 bytes of text just fit a capacity of 5.
  if (!ok || !buffer || bytes.size() + 1 > capacity) return nullptr;
  std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
  return buffer;
}

}  // namespace platform
