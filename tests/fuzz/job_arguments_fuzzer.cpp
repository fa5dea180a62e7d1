// libFuzzer target: see fuzz_job_arguments in convert_entries.h.
#include "convert_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_job_arguments(data, size);
  return 0;
}
