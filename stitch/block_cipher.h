#pragma once
#include <cstddef>
#include <cstdint>

#include "stitch/aes.h"

// The cipher layer over AES: decryption in ECB and CBC mode, key-stream
// application in OFB and CFB (128-bit feedback) mode, with no padding or
// PKCS#7. Results are kCipherOk or a kCipherErr* code (result_codes.h).
//
// Typical use: cipher_init, cipher_set_key, cipher_reset, any number of
// cipher_update calls, cipher_final.
namespace stitch {

inline constexpr int kCipherModeEcb = 1;
inline constexpr int kCipherModeCbc = 2;
inline constexpr int kCipherModeOfb = 3;
inline constexpr int kCipherModeCfb = 4;
inline constexpr int kCipherPaddingNone = 1;
inline constexpr int kCipherPaddingPkcs7 = 2;

struct BlockCipherContext {
  int mode;
  int padding;
  std::uint8_t iv[kAesBlockSize];
  std::uint8_t running_iv[kAesBlockSize];
  // Input not yet processed: update always keeps the last 1 to 16 bytes back
  // so that final can strip the padding of the last block.
  std::uint8_t held[kAesBlockSize];
  std::size_t held_length;
  AesKeySchedule key;
};

// Sets mode and padding and the IV (16 bytes; null means all zero), and
// forgets any key. kCipherErrArgument for an unknown mode or padding.
int cipher_init(BlockCipherContext& context, int mode, int padding, const std::uint8_t* iv);

// Installs a 16-, 24- or 32-byte key; kCipherErrKeyLength otherwise.
int cipher_set_key(BlockCipherContext& context, const std::uint8_t* key, std::size_t key_length);

// Empties the held-back bytes and reloads the running IV from the IV.
int cipher_reset(BlockCipherContext& context);

// Processes every complete block of held-back plus new bytes except the last
// 1 to 16 bytes. out must hold in_length + 15 bytes and must not overlap in
// (kCipherErrArgument). Without a key: kCipherErrKeyLength.
int cipher_update(BlockCipherContext& context, const std::uint8_t* in, std::size_t in_length,
                  std::uint8_t* out, std::size_t& out_length);

// Processes the held-back bytes into out (16 bytes): ECB and CBC decrypt the
// last block and strip the padding (kCipherErrIncomplete for a partial
// block, kCipherErrPadding for wrong PKCS#7 bytes); OFB and CFB apply the
// key stream to what is held, without padding.
int cipher_final(BlockCipherContext& context, std::uint8_t* out, std::size_t& out_length);

}  // namespace stitch
