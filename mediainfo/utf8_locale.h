#pragma once
// The C library's character-type locale, which decides how wide strings
// become narrow file names inside libraries that take wide paths.
#include <locale.h>

namespace mediainfo {

// True when the calling thread's LC_CTYPE encodes characters as UTF-8.
bool CharacterTypeIsUtf8();

// For its lifetime, the calling thread's LC_CTYPE is UTF-8 ("C.UTF-8")
// when it was not: other threads and the process's locale are untouched
// (uselocale, not setlocale, which is process-wide and not thread-safe).
class ScopedUtf8CharacterType {
 public:
  ScopedUtf8CharacterType();
  ~ScopedUtf8CharacterType();
  ScopedUtf8CharacterType(const ScopedUtf8CharacterType&) = delete;
  ScopedUtf8CharacterType& operator=(const ScopedUtf8CharacterType&) = delete;

 private:
  locale_t previous_ = nullptr;  // null: nothing was switched
};

}  // namespace mediainfo
