#pragma once
// The extension test: a path names a still image when its last four
// characters are ".jpg" or ".bmp", ignoring case (".jpeg" and ".png" count
// as videos). Header-only and free of Qt, for the player, the converter and
// the command line alike.
#include <string_view>

inline bool IsStillImageName(std::string_view path) {
  if (path.size() < 4) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  char ending[4];
  for (int i = 0; i < 4; ++i) ending[i] = lower(path[path.size() - 4 + static_cast<std::size_t>(i)]);
  std::string_view tail(ending, 4);
  return tail == ".jpg" || tail == ".bmp";
}
