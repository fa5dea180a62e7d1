// libFuzzer target: see fuzz_calibration_block in fuzz_entries.h.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_calibration_block(data, size);
  return 0;
}
