// libFuzzer target: see fuzz_photo_job in photo_entries.h.
#include "photo_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_photo_job(data, size);
  return 0;
}
