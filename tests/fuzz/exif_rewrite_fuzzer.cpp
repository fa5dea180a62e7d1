// libFuzzer target: see fuzz_exif_rewrite in exif_entries.h.
#include "exif_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_exif_rewrite(data, size);
  return 0;
}
