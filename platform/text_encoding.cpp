/*
 * Carries file names between bytes and QString without loss, and finds the file behind a name that
 * was shown with losses. DecodeFileName and ToUtf8 are the inverse pair the rest builds on.
 * DisplayText cannot be inverted, so FileNameOnDisk lists folders and compares the shown form of
 * their entries with the name it was given.
 */
#include "platform/text_encoding.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/file_name_text.h"

namespace platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// Escapes cover bytes 0x80 to 0xFF, so byte 0xE9 is held as U+DCE9; other lone surrogates do not
// match.
bool IsEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

}  // namespace

QString TextOfUnits(std::u16string_view units) {
  return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

std::u16string_view UnitsOf(const QString& text) {
  // The view points into text's own buffer, so it must not outlive text or a change to it.
  return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QString DecodeFileName(const QByteArray& bytes) {
  return TextOfUnits(FileNameUnits(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

std::string ToUtf8(const QString& text, bool* ok) {
  std::optional<std::string> bytes = FileNameBytes(UnitsOf(text));
  if (ok) *ok = bytes.has_value();
  return bytes ? std::move(*bytes) : std::string();
}

const char* ToUtf8(const QString& text, char* buffer, std::size_t capacity) {
  bool ok = false;
  std::string bytes = ToUtf8(text, &ok);
  // The NUL counts too: a name of 5 bytes needs a capacity of 6.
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
  // lstat does not follow a final link, so a dangling symbolic link still exists here.
  return ::lstat(bytes.c_str(), &status) == 0;
}

// The one entry of folder whose shown name is shown; empty when there is
// none or more than one (the choice would be a guess).
std::string EntryShownAs(const std::string& folder, const QString& shown) {
  // An empty folder means the root, because FileNameOnDisk starts from an empty path and puts "/"
  // before each component.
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
    // A component that exists as given is taken first, so a name that really contains U+FFFD is
    // not swapped for a look-alike.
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
  // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and %E9 becomes the single
  // byte 0xE9.
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return DecodeFileName(path);
}

}  // namespace platform
