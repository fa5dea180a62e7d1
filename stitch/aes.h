#pragma once
#include <cstddef>
#include <cstdint>

// The AES block cipher (FIPS-197) for 128-, 192- and 256-bit keys. The
// engine may depend on nothing but its XML reader, so the cipher is its own.
namespace stitch {

inline constexpr int kAesBlockSize = 16;

struct AesKeySchedule {
  std::uint8_t round_keys[16 * 15];  // (rounds + 1) round keys of 16 bytes
  int rounds;                        // 10, 12 or 14; 0 before a key is set
};

// Expands a 16-, 24- or 32-byte key; false for any other length.
bool aes_expand_key(const std::uint8_t* key, std::size_t key_length, AesKeySchedule& schedule);

// One block forward (cipher) or backward (inverse cipher); in and out may alias.
void aes_encrypt_block(const AesKeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out);
void aes_decrypt_block(const AesKeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out);

}  // namespace stitch
