#include "mediainfo/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace mediainfo {

bool CharacterTypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

bool EnsureUtf8CharacterType() {
  if (CharacterTypeIsUtf8()) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && CharacterTypeIsUtf8();
}

}  // namespace mediainfo
