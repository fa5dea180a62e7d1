#pragma once
// The frame numbers burnt into the numbered test videos (make_convert_media.sh):
// eight stripes across the middle row, the lowest bit leftmost, white for 1.
#include <string>
#include <vector>

#include "support/shell.h"

namespace convert_test {

// The filter that draws them, after a source of black frames of any size.
inline constexpr const char* kNumberStripes =
    "geq=lum='if(mod(floor(N/pow(2\\,floor(X*8/W)))\\,2)\\,235\\,16)'";

inline constexpr int kNumberedWidth = 640;  // of the numbered videos and their panoramas
inline constexpr int kNumberedHeight = 320;
inline constexpr int kNumberBits = 8;
inline constexpr int kNumberedLastFrame = 239;  // 4 s at 60 frames a second

// The numbers of a video's frames in decoding order (every frame as stored:
// none repeated or dropped by ffmpeg to fill a rate).
inline std::vector<int> frame_numbers(const std::string& path) {
  // Two rows a frame: 4:2:0 frames are cropped by even heights.
  using testing_support::command_output;
  using testing_support::quoted;
  const std::string rows = command_output(
      "ffmpeg -nostdin -v error -i " + quoted(path) + " -vsync passthrough -vf " +
      quoted("crop=w=" + std::to_string(kNumberedWidth) + ":h=2:x=0:y=" +
             std::to_string(kNumberedHeight / 2)) +
      " -f rawvideo -pix_fmt gray -");
  const std::size_t frame_bytes = 2 * static_cast<std::size_t>(kNumberedWidth);
  std::vector<int> numbers;
  for (std::size_t row = 0; row + frame_bytes <= rows.size(); row += frame_bytes) {
    int number = 0;
    for (int bit = kNumberBits - 1; bit >= 0; --bit) {
      const int column = (2 * bit + 1) * kNumberedWidth / (2 * kNumberBits);
      number = number * 2 + (static_cast<unsigned char>(rows[row + column]) > 128 ? 1 : 0);
    }
    numbers.push_back(number);
  }
  return numbers;
}

inline std::vector<int> frames_from(int first, int last) {
  std::vector<int> frames;
  for (int frame = first; frame <= last; ++frame) frames.push_back(frame);
  return frames;
}

}  // namespace convert_test
