// libFuzzer target: see fuzz_spherical_xml in fuzz_entries.h.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_spherical_xml(data, size);
  return 0;
}
