/*
 * Decodes UTF-8 through the C library's multibyte conversion while the calling thread is switched
 * to a C.UTF-8 character type, which the scope object undoes on every return. The text is
 * converted twice: the first pass validates and measures it, the second fills a string of that
 * length.
 */
#include "mediainfo/wide_path.h"

#include <locale.h>

#include <cwchar>

namespace mediainfo {
namespace {

// Switches the calling thread to a locale for the scope, leaving the
// process-wide locale (and other threads) alone.
class ThreadLocaleScope {
 public:
  explicit ThreadLocaleScope(locale_t locale) : previous_(uselocale(locale)) {}
  ~ThreadLocaleScope() { uselocale(previous_); }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t previous_;
};

locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

constexpr std::size_t kConversionError = static_cast<std::size_t>(-1);

}  // namespace

std::optional<std::wstring> Utf8ToWide(const std::string& utf8) {
  // An embedded NUL would end the C string early and yield a shorter path.
  if (utf8.find('\0') != std::string::npos || !Utf8Locale()) return std::nullopt;
  const ThreadLocaleScope scope(Utf8Locale());
  std::mbstate_t state{};
  const char* source = utf8.c_str();
  const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
  if (length == kConversionError) return std::nullopt;
  std::wstring wide(length, L'\0');
  state = std::mbstate_t{};
  source = utf8.c_str();
  // With room for exactly length characters the conversion stops before the terminator, which the
  // string supplies itself.
  if (std::mbsrtowcs(wide.data(), &source, length, &state) != length) return std::nullopt;
  return wide;
}

}  // namespace mediainfo
