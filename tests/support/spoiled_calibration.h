#pragma once
// A camera file whose calibration block no reader finds any more: the
// marker that opens the block is spoilt in place, the rest of the file
// (the media a player may be reading) left as it is.
#include <algorithm>
#include <fstream>
#include <string>

#include "support/file_bytes.h"

namespace testing_support {

// Every copy of the marker gets a lower-case first letter; false when the
// file has none.
inline bool spoil_calibration_marker(const std::string& path) {
  const Bytes bytes = read_bytes(path);
  const std::string marker = "ZELKOVAMEDIALABS";
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  bool found = false;
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), marker.begin(), marker.end())) != bytes.end(); ++at) {
    file.seekp(at - bytes.begin());
    file.put('z');
    found = true;
  }
  file.flush();
  return found && file.good();
}

}  // namespace testing_support
