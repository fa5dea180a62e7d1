/*
 * Turns base64 text into bytes through a 256-entry lookup table built at compile time. A caller
 * first measures the run of alphabet characters, sizes its buffer from that count, then decodes
 * exactly that many, because the decoder itself does not look for characters outside the alphabet.
 */
#include "stitch/base64.h"

#include <array>

namespace stitch {

namespace {

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decoding_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t value = 0; value < 64; ++value) {
    table[static_cast<unsigned char>(alphabet[value])] = value;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodingTable = make_decoding_table();

std::uint32_t sextet(std::uint8_t character) { return kDecodingTable[character]; }

// Decodes count (2 to 4) characters into count - 1 bytes.
void decode_group(const std::uint8_t* text, int count, std::uint8_t* out) {
  std::uint32_t bits = 0;
  // Missing characters count as zero bits, so a short group still lines up at the top: "TQ" is 19
  // and 16, giving 0x4D0000 and the single byte 0x4D.
  for (int i = 0; i < 4; ++i) bits = (bits << 6) | (i < count ? sextet(text[i]) : 0);
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(bits >> 16),
                                 static_cast<std::uint8_t>(bits >> 8),
                                 static_cast<std::uint8_t>(bits)};
  for (int i = 0; i < count - 1; ++i) out[i] = bytes[i];
}

}  // namespace

int base64_text_length(const std::uint8_t* text, int length) {
  if (text == nullptr) return 0;
  int n = 0;
  while (n < length && kDecodingTable[text[n]] != kNotInAlphabet) ++n;
  return n;
}

int base64_decoded_capacity(int n) { return n > 0 ? ((n + 3) / 4) * 3 + 1 : 1; }

int base64_decode(const std::uint8_t* text, int n, std::uint8_t* out) {
  if (text == nullptr || out == nullptr || n <= 0) return 0;
  int read = 0;
  int written = 0;
  // Strictly more than 4, so the last group, full or short, is left to the code below: n = 8 loops
  // once and leaves 4.
  while (n - read > 4) {
    decode_group(text + read, 4, out + written);
    read += 4;
    written += 3;
  }
  const int last = n - read;  // 1 to 4
  if (last >= 2) {
    decode_group(text + read, last, out + written);
    written += last - 1;
  }
  return written;
}

}  // namespace stitch
