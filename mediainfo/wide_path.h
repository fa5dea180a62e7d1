#pragma once
// Narrow (UTF-8) file names to the wide form MediaInfo takes, independent
// of the process's current locale.
#include <optional>
#include <string>

namespace mediainfo {

// The wide form of a UTF-8 path; nullopt when the bytes are not valid
// UTF-8 or contain a NUL, so no mangled path is ever opened.
std::optional<std::wstring> Utf8ToWide(const std::string& utf8);

}  // namespace mediainfo
