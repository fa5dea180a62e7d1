// libFuzzer target: see fuzz_settings_file in settings_entries.h.
#include "settings_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_settings_file(data, size);
  return 0;
}
