#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "calibration_values.h"

// The calibration block as a camera writes it: tagged records, enciphered
// with AES-128 in ECB mode with PKCS#7 padding (OpenSSL's libcrypto), base64
// text after the marker.
namespace camera_sim {

inline constexpr char kMarker[] = "ZELKOVAMEDIALABS";
inline constexpr char kKeyVariable[] = "NIVARO_CALIBRATION_KEY";

// How the records deviate from a well-behaved camera's (for tests of the
// readers); the defaults describe a correct block.
struct BlockRecipe {
  int camera_type_value = 0;          // tag 5; 0 = the camera's own type
  std::vector<int> omitted_tags;      // records left out
  int lens_record_size = 0;           // tag-7 length; 0 = 28 or 1652 by type
  std::string text = "NIVARO-SIM-0001";  // tag 3
};

// The tag-7 record of the values (28 bytes single-lens, 1652 dual-lens).
std::vector<std::uint8_t> lens_record(const CalibrationValues& values);

// The key from NIVARO_CALIBRATION_KEY (16 characters), or the default when
// it is unset. false with a message (never the key) otherwise.
bool load_key(std::string& key, std::string& error);

// Marker, four spare bytes, the base64 text and a terminating zero byte.
bool carried_block(const CalibrationValues& values, const BlockRecipe& recipe,
                   const std::string& key, std::vector<std::uint8_t>& block, std::string& error);

}  // namespace camera_sim
