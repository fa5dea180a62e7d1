#include "platform/text_encoding.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at bytes[at] (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when it is invalid.
int ValidSequence(const QByteArray& bytes, qsizetype at, char32_t* codePoint) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

bool IsEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (qsizetype at = 0; at < bytes.size();) {
    char32_t codePoint = 0;
    const int length = ValidSequence(bytes, at, &codePoint);
    if (length == 0) {
      text.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at]))));
      ++at;
      continue;
    }
    const char32_t units[] = {codePoint};
    text.append(QString::fromUcs4(units, 1));
    at += length;
  }
  return text;
}

std::string ToUtf8(const QString& text, bool* ok) {
  std::string bytes;
  bytes.reserve(text.size() * 3);
  bool valid = true;
  for (qsizetype i = 0; i < text.size() && valid; ++i) {
    const char16_t unit = text[i].unicode();
    if (IsEscapedByte(unit)) {
      bytes.push_back(static_cast<char>(unit - kEscapeBase));
      continue;
    }
    qsizetype length = 1;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
      length = 2;
    else if (QChar::isSurrogate(unit) || unit == 0)
      valid = false;
    const QByteArray encoded = text.mid(i, length).toUtf8();
    bytes.append(encoded.constData(), encoded.size());
    i += length - 1;
  }
  if (ok) *ok = valid;
  return valid ? bytes : std::string();
}

const char* ToUtf8(const QString& text, char* buffer, std::size_t capacity) {
  bool ok = false;
  std::string bytes = ToUtf8(text, &ok);
  if (!ok || !buffer || bytes.size() + 1 > capacity) return nullptr;
  std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
  return buffer;
}

QString DisplayText(const QString& text) {
  QString shown = text;
  for (QChar& unit : shown)
    if (IsEscapedByte(unit.unicode())) unit = QChar(kReplacement);
  return shown;
}

namespace {

bool Exists(const std::string& bytes) {
  struct stat status {};
  return ::lstat(bytes.c_str(), &status) == 0;
}

// The one entry of folder whose shown name is shown; empty when there is
// none or more than one (the choice would be a guess).
std::string EntryShownAs(const std::string& folder, const QString& shown) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "/" : folder.c_str()),
                                                     ::closedir);
  if (!listing) return {};
  std::string found;
  int matches = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (DisplayText(DecodeFileName(QByteArray(entry->d_name))) != shown) continue;
    found = entry->d_name;
    ++matches;
  }
  return matches == 1 ? found : std::string();
}

}  // namespace

QString FileNameOnDisk(const QString& path) {
  bool converted = false;
  const std::string bytes = ToUtf8(path, &converted);
  if (!converted || Exists(bytes) || !path.contains(QChar(kReplacement)) || !path.startsWith(u'/'))
    return path;
  std::string resolved;
  for (const QString& component : path.split(u'/', Qt::SkipEmptyParts)) {
    const std::string asGiven = resolved + "/" + ToUtf8(component, nullptr);
    if (Exists(asGiven)) {
      resolved = asGiven;
      continue;
    }
    const std::string entry = EntryShownAs(resolved, component);
    if (entry.empty()) return path;
    resolved += "/" + entry;
  }
  return DecodeFileName(QByteArray::fromStdString(resolved));
}

QString LocalFileOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return QString();
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return DecodeFileName(path);
}

}  // namespace platform
