#pragma once
// The C library's character-type locale, which decides how wide strings
// become narrow file names inside libraries that take wide paths.
namespace mediainfo {

// True when the current LC_CTYPE encodes characters as UTF-8.
bool CharacterTypeIsUtf8();

// Sets LC_CTYPE to "C.UTF-8" when the current one is not UTF-8; leaves a
// UTF-8 locale (and every other category) untouched. Returns whether
// LC_CTYPE is UTF-8 afterwards. setlocale is process-wide and not
// thread-safe, so this changes anything only the first time it is needed.
bool EnsureUtf8CharacterType();

}  // namespace mediainfo
