#pragma once
#include <cstdint>

// The AES-128 key of the cameras' calibration blocks, read from the setting
// NIVARO_CALIBRATION_KEY (16 ASCII characters in the environment).
namespace stitch {

inline constexpr char kCalibrationKeyVariable[] = "NIVARO_CALIBRATION_KEY";
inline constexpr char kDefaultCalibrationKey[] = "2718281828459045";
inline constexpr int kCalibrationKeySize = 16;

// Fills key from the setting, or with the default when the variable is
// unset. A value that is not 16 ASCII characters is refused: a message goes
// to standard error (never the key itself) and the result is false, since
// deciphering with another key than the one asked for would only mislead.
bool load_calibration_key(std::uint8_t (&key)[kCalibrationKeySize]);

}  // namespace stitch
