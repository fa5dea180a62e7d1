/*
 * Decodes file-name bytes to UTF-16 and encodes them back, keeping bytes that are not UTF-8.
 * ValidSequence alone judges validity: FileNameCharacterLength and FileNameUnits both ask it, so
 * they split a name at the same places. Where it returns 0, one byte is taken by itself and stored
 * as an escape unit. FileNameBytes turns escapes back into single bytes and refuses text that
 * names no file.
 */
#include "platform/file_name_text.h"

namespace platform {
namespace {

// Bytes below 0x80 are valid alone, so escapes fall only in U+DC80 to U+DCFF: byte 0xE9 becomes
// U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the valid UTF-8 sequence at bytes[at] and its code point;
// 0 when it is invalid.
std::size_t ValidSequence(std::string_view bytes, std::size_t at, char32_t* codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  // The smallest code point that needs this length; it rejects overlong forms such as C0 AF, which
  // decodes to 0x2F, below 0x80.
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
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

void AppendUtf16(std::u16string& units, char32_t codePoint) {
  if (codePoint < 0x10000) {
    units.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten, 0x200, give
  // 0xDE00.
  codePoint -= 0x10000;
  units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUtf8(std::string& bytes, char32_t codePoint) {
  const auto put = [&](unsigned value) { bytes.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6)), put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12)), put(0x80 | ((codePoint >> 6) & 0x3F)), put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18)), put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F)), put(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

std::size_t FileNameCharacterLength(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  char32_t codePoint = 0;
  const std::size_t length = ValidSequence(bytes, at, &codePoint);
  return length == 0 ? 1 : length;
}

std::u16string FileNameUnits(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t codePoint = 0;
    const std::size_t length = ValidSequence(bytes, at, &codePoint);
    if (length == 0) {
      units.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
      // Only one byte is passed over, so a valid character after a bad lead survives: E9 41 gives
      // U+DCE9, then 'A'.
      ++at;
      continue;
    }
    AppendUtf16(units, codePoint);
    at += length;
  }
  return units;
}

std::optional<std::string> FileNameBytes(std::u16string_view units) {
  std::string bytes;
  // Three bytes a unit is enough: a pair's four bytes come from two units.
  bytes.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    // Escapes lie within the low surrogate range, so this test must come before the refusal below.
    // The low half of a real pair never arrives here, as the pair branch skips it.
    if (IsEscapedByte(unit)) {
      bytes.push_back(static_cast<char>(unit - kEscapeBase));
    } else if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      AppendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit == 0) {
      return std::nullopt;
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

}  // namespace platform
