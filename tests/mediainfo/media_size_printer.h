#pragma once
// Readable failure messages for sizes ("640x320" instead of raw bytes).
#include <ostream>

#include "mediainfo/media_size.h"

namespace mediainfo {

inline void PrintTo(const MediaSize& size, std::ostream* out) {
  *out << size.width << 'x' << size.height;
}

}  // namespace mediainfo
