#include "mediainfo/utf8_locale.h"

#include <langinfo.h>

#include <cstring>

namespace mediainfo {
namespace {

// Made once and kept: the locale object is shared by every thread that
// switches to it.
locale_t Utf8CharacterType() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return utf8;
}

}  // namespace

bool CharacterTypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

ScopedUtf8CharacterType::ScopedUtf8CharacterType() {
  if (CharacterTypeIsUtf8()) return;
  if (const locale_t utf8 = Utf8CharacterType()) previous_ = uselocale(utf8);
}

ScopedUtf8CharacterType::~ScopedUtf8CharacterType() {
  if (previous_) uselocale(previous_);
}

}  // namespace mediainfo
