// libFuzzer target: see fuzz_jpeg_codec in photo_entries.h.
#include "photo_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_jpeg_codec(data, size);
  return 0;
}
