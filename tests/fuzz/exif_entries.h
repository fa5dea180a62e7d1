#pragma once
// The entry function of the Exif rewrite's fuzz target, called by the
// libFuzzer target and the corpus replay test like those of fuzz_entries.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "stitch/calibration.h"
#include "stitch/exif_rewrite.h"
#include "stitch/jpeg_codec.h"

namespace stitch_fuzz {

// The rewrite of a payload, checked: none, or a payload that fits the
// segment, holds no calibration marker and is complete and well formed:
// rewritten again for the same size it comes back unchanged, so nothing in
// it fails to parse.
inline std::vector<std::uint8_t> checked_exif_rewrite(const std::uint8_t* payload, int length,
                                                      int width, int height) {
  std::vector<std::uint8_t> rewritten =
      stitch::rewrite_exif_payload(payload, length, width, height);
  if (rewritten.empty()) return rewritten;
  const int size = static_cast<int>(rewritten.size());
  require(size <= stitch::kJpegMaxApp1Payload && rewritten[0] == 0 && rewritten[1] == 0);
  int remaining = 0;
  require(!stitch::find_calibration_marker(rewritten.data(), size, remaining));
  require(stitch::rewrite_exif_payload(rewritten.data(), size, width, height) == rewritten);
  return rewritten;
}

// Arbitrary bytes as a captured Exif payload, cut to the longest payload a
// segment holds (as the capture is), for a panorama whose width, taken from
// the input's length, is sometimes too wide for a SHORT. The rewrite reads
// each entry once and sorts the entries, so the work stays near linear in
// the input.
inline void fuzz_exif_rewrite(const std::uint8_t* data, std::size_t size) {
  const int length =
      static_cast<int>(size < static_cast<std::size_t>(stitch::kMaxCapturedApp1Payload)
                           ? size
                           : stitch::kMaxCapturedApp1Payload);
  const int width = 2 + static_cast<int>(size * 7919 % 70000);
  checked_exif_rewrite(data, length, width, width / 2);
}

}  // namespace stitch_fuzz
