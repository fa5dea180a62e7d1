/*
 * Converts file names between bytes and wide characters without consulting a locale, so that a
 * name survives the round trip even where it is not UTF-8. Utf8ToWide decodes valid sequences and
 * escapes each byte that starts none; WideToNarrow turns escapes back into bytes and encodes the
 * other characters. HoldsEscapedBytes tells a caller that a wide name contains escapes.
 */
#include "mediainfo/wide_path.h"

#include <algorithm>

namespace mediainfo {
namespace {

constexpr wchar_t kEscapeBase = 0xDC00;

// Bytes below 0x80 decode as themselves, so escapes occupy only U+DC80 to U+DCFF.
bool IsEscapedByte(wchar_t c) { return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF; }

// The length of the valid UTF-8 sequence at text[at] (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when it is invalid.
std::size_t ValidSequence(const std::string& text, std::size_t at, char32_t* codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0, minimum = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) length = 2, value = lead & 0x1F, minimum = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, value = lead & 0x0F, minimum = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, value = lead & 0x07, minimum = 0x10000;
  else return 0;
  // A sequence cut off by the end of the text is invalid, and this check keeps the loop below
  // inside the string.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // The minimum rejects overlong forms: C0 AF would decode to 0x2F, below the 0x80 that two bytes
  // must reach.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

// Expects a code point already checked by the caller. U+00E9 takes the two-byte branch: 0xC0 | 3
// gives C3 and 0x80 | 0x29 gives A9.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::optional<std::wstring> Utf8ToWide(const std::string& utf8) {
  static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32 here");
  if (utf8.find('\0') != std::string::npos) return std::nullopt;
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t codePoint = 0;
    const std::size_t length = ValidSequence(utf8, at, &codePoint);
    if (length == 0) {
      // Consumes one byte only, so decoding resumes right after it: E9 61 becomes U+DCE9 and "a".
      // The unsigned cast matters where char is signed, as E9 would otherwise be subtracted from
      // the base.
      wide.push_back(static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(utf8[at++])));
      continue;
    }
    wide.push_back(static_cast<wchar_t>(codePoint));
    at += length;
  }
  return wide;
}

std::optional<std::string> WideToNarrow(const std::wstring& wide) {
  std::string narrow;
  for (const wchar_t c : wide) {
    // Must come before the surrogate check below, which would reject escapes because they lie in
    // the same range.
    if (IsEscapedByte(c)) {
      narrow.push_back(static_cast<char>(c - kEscapeBase));
      continue;
    }
    // A negative wchar_t becomes a huge unsigned value here and fails the upper limit.
    const auto code = static_cast<char32_t>(c);
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    AppendUtf8(code, &narrow);
  }
  return narrow;
}

bool HoldsEscapedBytes(const std::wstring& wide) {
  return std::any_of(wide.begin(), wide.end(), IsEscapedByte);
}

}  // namespace mediainfo
