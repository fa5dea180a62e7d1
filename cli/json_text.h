#pragma once
// JSON string literals for the command line's machine-readable output.
#include <string>
#include <string_view>

// text as a quoted JSON string; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
