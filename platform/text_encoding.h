#pragma once
// File names are bytes; user-interface text is UTF-16. A name that is not
// valid UTF-8 (Latin-1 from an old card, a Samba share) keeps its bytes
// inside a QString: each byte of an invalid sequence becomes the lone
// surrogate U+DC00 + byte, so decoding and encoding round-trip exactly.
// Such a QString is shown through DisplayText, which puts U+FFFD there.
// The rule itself, without Qt, is platform/file_name_text.h.
// A text that cannot name a file (another lone surrogate, a NUL) or does
// not fit yields a null pointer, never a truncated or mangled path.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A QString of exactly these UTF-16 units and their units back
// (QString::fromUtf16 would drop a leading U+FEFF as a byte-order mark).
QString TextOfUnits(std::u16string_view units);
std::u16string_view UnitsOf(const QString& text);

// The QString that holds exactly the bytes of a file name.
QString DecodeFileName(const QByteArray& bytes);

// The bytes of a file name held in text, with the terminating NUL, in
// buffer; returns buffer, or nullptr when the text names no file or needs
// more than capacity bytes with the NUL.
const char* ToUtf8(const QString& text, char* buffer, std::size_t capacity);

// The bytes of a file name held in text; *ok is false (and the result
// empty) when the text names no file.
std::string ToUtf8(const QString& text, bool* ok);

// The text to show for a file name: its escaped bytes as U+FFFD.
QString DisplayText(const QString& text);

// The path of a local file URL with the bytes its percent escapes name
// (QUrl::toLocalFile would turn a non-UTF-8 escape into U+FFFD).
QString LocalFileOfUrl(const QUrl& url);

// The file a name shown with U+FFFD stands for (Qt's own file dialog lists
// names that way): the path itself when it names a file, else each missing
// component replaced by the one entry of its folder shown the same way;
// the path unchanged when there is none or more than one.
QString FileNameOnDisk(const QString& path);

}  // namespace platform
