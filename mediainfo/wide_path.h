#pragma once
// Narrow file names (bytes, UTF-8 where they are valid) to the wide form
// MediaInfo takes, independent of the process's current locale. A name that
// is not valid UTF-8 keeps its bytes: each byte of an invalid sequence
// becomes the wide character U+DC00 + byte, which no valid UTF-8 yields.
#include <optional>
#include <string>

namespace mediainfo {

// The wide form of a file name; nullopt when it contains a NUL, so no
// shortened path is ever opened.
std::optional<std::wstring> Utf8ToWide(const std::string& utf8);

// The bytes of the file name a wide form names; nullopt when it holds a
// character no file name has (a NUL, a lone surrogate other than an escaped byte).
std::optional<std::string> WideToNarrow(const std::wstring& wide);

// True when the wide form holds escaped bytes, so MediaInfo (which converts
// wide names through the C library's UTF-8 conversion) cannot open it by name.
bool HoldsEscapedBytes(const std::wstring& wide);

}  // namespace mediainfo
