#pragma once
// Conversions of UTF-16 user-interface text to the narrow (UTF-8) strings
// the engines take. A text that cannot be converted (an unpaired surrogate)
// or does not fit yields a null pointer, never a truncated path.
#include <QString>
#include <cstddef>
#include <string>

namespace platform {

// Writes the UTF-8 form with its terminating NUL into buffer; returns
// buffer, or nullptr when the text is invalid or needs more than capacity
// bytes with the NUL.
const char* ToUtf8(const QString& text, char* buffer, std::size_t capacity);

// The UTF-8 form; *ok is false (and the result empty) on failure.
std::string ToUtf8(const QString& text, bool* ok);

}  // namespace platform
