#include "mediainfo/wide_path.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace mediainfo {
namespace {

struct Utf8Case {
  std::string utf8;
  std::optional<std::wstring> expected;
};

// Valid UTF-8 maps to code points one-to-one; each byte of an invalid
// sequence (stray continuation bytes, overlong forms, surrogates,
// truncation, Latin-1) is kept as U+DC00 + byte, so the name converts back
// to its bytes; a NUL gives no path rather than a shortened one.
TEST(Utf8ToWide, ConvertsValidUtf8AndKeepsOtherBytes) {
  const Utf8Case cases[] = {
      {"", L""},
      {"/tmp/clip.mp4", L"/tmp/clip.mp4"},
      {"/tmp/\xC3\xBC.mp4", L"/tmp/\u00FC.mp4"},
      {"\xE5\x85\xA8\xE6\x99\xAF", L"\u5168\u666F"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"\xFF", L"\xDCFF"},
      {"a\x80z", L"a\xDC80z"},
      {"\xC0\xAF", L"\xDCC0\xDCAF"},
      {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},
      {"\xE5\x85", L"\xDCE5\xDC85"},
      {"caf\xE9 \xC3\xA9", L"caf\xDCE9 \u00E9"},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(Utf8ToWide(c.utf8), c.expected);
    if (c.expected) EXPECT_EQ(WideToNarrow(*c.expected), std::optional<std::string>(c.utf8));
  }
  EXPECT_EQ(WideToNarrow(L"a\xD800"), std::nullopt) << "a lone surrogate that is no byte";
}

TEST(Utf8ToWide, IgnoresTheProcessLocale) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(Utf8ToWide("\xC3\xBC"), std::optional<std::wstring>(L"\u00FC"));
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace mediainfo
