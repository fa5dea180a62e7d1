// libFuzzer target: see fuzz_video_source in convert_entries.h.
#include "convert_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_video_source(data, size);
  return 0;
}
