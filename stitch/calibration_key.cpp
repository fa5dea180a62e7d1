/*
 * Takes the key text from the environment or the default and copies it into the caller's array
 * only after its length and characters pass.
 */
#include "stitch/calibration_key.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace stitch {

namespace {

bool is_ascii_text(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

}  // namespace

bool load_calibration_key(std::uint8_t (&key)[kCalibrationKeySize]) {
  const std::string value =
      platform::EnvironmentValue(kCalibrationKeyVariable).value_or(kDefaultCalibrationKey);
  const std::size_t length = value.size();
  // The length counts bytes, so 15 characters with one two-byte UTF-8 letter pass the size test
  // and only the character test refuses them.
  if (length != kCalibrationKeySize || !is_ascii_text(value.data(), length)) {
    std::fprintf(stderr,
                 "%s must be exactly %d printable ASCII characters (it has %zu bytes); "
                 "camera calibration blocks cannot be read.\n",
                 kCalibrationKeyVariable, kCalibrationKeySize, length);
    return false;
  }
  // Copies exactly the array's size, without a terminating zero; on refusal key keeps its previous
  // contents.
  std::memcpy(key, value.data(), kCalibrationKeySize);
  return true;
}

}  // namespace stitch
