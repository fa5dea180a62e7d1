#pragma once
#include <cstdint>

// Base64 decoding of the calibration text, standard alphabet (RFC 4648
// section 4). The text ends at the first byte outside the alphabet, so "="
// padding simply ends it.
namespace stitch {

// Number of leading bytes of text (at most length) in the alphabet.
int base64_text_length(const std::uint8_t* text, int length);

// Output bytes to allocate for n text characters: ((n + 3) / 4) * 3 + 1.
int base64_decoded_capacity(int n);

// Decodes the first n characters of text (all in the alphabet) into out,
// which holds base64_decoded_capacity(n) bytes; returns the decoded length.
// A last group of one character gives no byte.
int base64_decode(const std::uint8_t* text, int n, std::uint8_t* out);

}  // namespace stitch
