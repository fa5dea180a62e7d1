#pragma once
// File names are bytes; the user interface holds them as UTF-16. A name
// that is not valid UTF-8 (Latin-1 from an old card, a Samba share) keeps
// its bytes in the UTF-16 text: each byte of an invalid sequence becomes
// the lone surrogate U+DC00 + byte, so the two forms round-trip exactly.
// No Qt: the Qt layer (text_encoding.h) and the command line share it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The number of bytes at bytes[at] that make one character of a file name:
// a valid UTF-8 sequence (shortest form, no surrogates, at most U+10FFFF),
// or 1 for a byte that starts none (held as an escape). 0 past the end.
std::size_t FileNameCharacterLength(std::string_view bytes, std::size_t at);

// The UTF-16 text that holds exactly the bytes of a file name.
std::u16string FileNameUnits(std::string_view bytes);

// The bytes of a file name held in UTF-16 text; nothing when the text names
// no file (a NUL, a lone surrogate that is not an escaped byte).
std::optional<std::string> FileNameBytes(std::u16string_view units);

}  // namespace platform
