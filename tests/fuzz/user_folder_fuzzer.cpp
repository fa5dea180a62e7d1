// libFuzzer target: see fuzz_user_folder in user_folder_entries.h.
#include "user_folder_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stitch_fuzz::fuzz_user_folder(data, size);
  return 0;
}
