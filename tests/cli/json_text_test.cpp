/*
 * Compares the output of JsonString and JsonStringArray with exact literals, from plain paths to
 * quotes, control characters and bytes that are not valid UTF-8.
 */
#include "cli/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsUtf8) {
  // Each byte of a malformed sequence becomes its own U+FFFD, written EF BF BD: the three bytes ED
  // A0 80 give three of them.
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b.mp4", "\"/a/b.mp4\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"c:\\x", "\"c:\\\\x\""},
      {"line\nbreak\ttab", "\"line\\u000abreak\\u0009tab\""},
      {"/vidéos/文件.mp4", "\"/vidéos/文件.mp4\""},
      {std::string("bad\xff\xfe", 5), "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {std::string("\xC0\xAF", 2), "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},           // overlong '/'
      {std::string("\xED\xA0\x80", 3), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {std::string("cut\xE6\x96", 5), "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
}

TEST(JsonStringArray, SeparatesAndEscapesItems) {
  // An empty list gives bare brackets, with no separator.
  EXPECT_EQ(JsonStringArray({}), "[]");
  EXPECT_EQ(JsonStringArray({"v1"}), "[\"v1\"]");
  EXPECT_EQ(JsonStringArray({"v1", "a\"b", std::string("\xff", 1)}),
            "[\"v1\", \"a\\\"b\", \"\xEF\xBF\xBD\"]");
}

}  // namespace
