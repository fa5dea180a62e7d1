#pragma once
// Small helpers shared by the stitching-engine tests.
#include <string>

#include "camera_file_builder.h"

namespace stitch_test {

inline Bytes hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace stitch_test
