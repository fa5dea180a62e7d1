#pragma once
// JSON string literals for the command line's machine-readable output.
#include <string>
#include <string_view>
#include <vector>

// text as a quoted JSON string; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
// items as a JSON array of strings, each as JsonString writes it.
std::string JsonStringArray(const std::vector<std::string>& items);
