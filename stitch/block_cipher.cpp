/*
 * Runs AES over input that arrives in pieces of any size, one block at a time in the chosen mode.
 * The context carries the state between calls: the running IV, which links the blocks in every
 * mode but ECB, and the held-back bytes. cipher_update joins pieces into blocks and leaves the
 * tail for cipher_final, since only the end of input shows which block carries the padding. The
 * key goes in after cipher_init, which clears the whole context.
 */
#include "stitch/block_cipher.h"

#include <cstring>

#include "stitch/result_codes.h"

namespace stitch {

namespace {

bool known_mode(int mode) { return mode >= kCipherModeEcb && mode <= kCipherModeCfb; }

bool known_padding(int padding) {
  return padding == kCipherPaddingNone || padding == kCipherPaddingPkcs7;
}

// cipher_init zeroes the schedule, so a nonzero round count means that a key has been expanded
// since.
bool has_key(const BlockCipherContext& context) { return context.key.rounds != 0; }

void xor_into(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

// True when the byte ranges share an address; compared as integers because
// the buffers are unrelated objects.
bool overlapping(const std::uint8_t* a, std::size_t a_length, const std::uint8_t* b,
                 std::size_t b_length) {
  const auto a_start = reinterpret_cast<std::uintptr_t>(a);
  const auto b_start = reinterpret_cast<std::uintptr_t>(b);
  // Ranges that only touch do not overlap: 16 bytes at 100 and a buffer at 116 fail the first
  // test, as 116 < 116 is false.
  return a_start < b_start + b_length && b_start < a_start + a_length;
}

// One full block through the mode; in and out never overlap here.
void process_block(BlockCipherContext& context, const std::uint8_t* in, std::uint8_t* out) {
  std::uint8_t stream[kAesBlockSize];
  switch (context.mode) {
    case kCipherModeEcb:
      aes_decrypt_block(context.key, in, out);
      break;
    case kCipherModeCbc:
      aes_decrypt_block(context.key, in, out);
      xor_into(out, out, context.running_iv, kAesBlockSize);
      // The next block needs this ciphertext, but only after the XOR above has used the previous
      // one.
      std::memcpy(context.running_iv, in, kAesBlockSize);
      break;
    case kCipherModeOfb:
      // Encrypts the running value in place: the key stream feeds on itself, never on the data, so
      // the same step both enciphers and deciphers.
      aes_encrypt_block(context.key, context.running_iv, context.running_iv);
      xor_into(out, in, context.running_iv, kAesBlockSize);
      break;
    default:  // CFB: the ciphertext is the next feedback
      aes_encrypt_block(context.key, context.running_iv, stream);
      xor_into(out, in, stream, kAesBlockSize);
      std::memcpy(context.running_iv, in, kAesBlockSize);
      break;
  }
}

// Strips the padding of the last decrypted block; count receives the bytes
// that remain.
int strip_padding(int padding, const std::uint8_t* block, std::size_t& count) {
  if (padding == kCipherPaddingNone) {
    count = kAesBlockSize;
    return kCipherOk;
  }
  if (padding != kCipherPaddingPkcs7) return kCipherErrArgument;
  const std::uint8_t pad = block[kAesBlockSize - 1];
  // Each padding byte holds the padding length: a block ending in 3, 3, 3 keeps 13 bytes, and one
  // of sixteen 16s keeps none.
  if (pad < 1 || pad > kAesBlockSize) return kCipherErrPadding;
  for (std::size_t i = kAesBlockSize - pad; i < kAesBlockSize; ++i) {
    if (block[i] != pad) return kCipherErrPadding;
  }
  count = kAesBlockSize - pad;
  return kCipherOk;
}

}  // namespace

int cipher_init(BlockCipherContext& context, int mode, int padding, const std::uint8_t* iv) {
  context = BlockCipherContext{};
  context.mode = mode;
  context.padding = padding;
  if (iv != nullptr) std::memcpy(context.iv, iv, kAesBlockSize);
  std::memcpy(context.running_iv, context.iv, kAesBlockSize);
  // The context is filled in even when the mode or padding is unknown; update and final test both
  // again and refuse to work.
  return known_mode(mode) && known_padding(padding) ? kCipherOk : kCipherErrArgument;
}

int cipher_set_key(BlockCipherContext& context, const std::uint8_t* key, std::size_t key_length) {
  return aes_expand_key(key, key_length, context.key) ? kCipherOk : kCipherErrKeyLength;
}

int cipher_reset(BlockCipherContext& context) {
  std::memset(context.held, 0, sizeof context.held);
  context.held_length = 0;
  if (context.mode != kCipherModeEcb) std::memcpy(context.running_iv, context.iv, kAesBlockSize);
  return kCipherOk;
}

int cipher_update(BlockCipherContext& context, const std::uint8_t* in, std::size_t in_length,
                  std::uint8_t* out, std::size_t& out_length) {
  out_length = 0;
  if (!known_mode(context.mode) || !known_padding(context.padding)) return kCipherErrArgument;
  if (in_length == 0) return kCipherOk;
  if (in == nullptr || out == nullptr) return kCipherErrArgument;
  // The extra 15 covers the largest surplus of output over input: with 16 bytes held, a single new
  // byte releases a whole block, 1 + 15 bytes.
  if (overlapping(in, in_length, out, in_length + kAesBlockSize - 1)) return kCipherErrArgument;
  if (!has_key(context)) return kCipherErrKeyLength;

  // A total of exactly 16 is held too, because that block may turn out to be the last.
  if (context.held_length + in_length <= kAesBlockSize) {
    std::memcpy(context.held + context.held_length, in, in_length);
    context.held_length += in_length;
    return kCipherOk;
  }
  // Complete the held-back block, then every further full block while more
  // than one block of input remains.
  const std::size_t fill = kAesBlockSize - context.held_length;
  // With 10 bytes held and 40 new, fill is 6; this block and two from the loop write 48 bytes, and
  // 2 are held. When 16 are already held, fill is 0 and nothing is copied.
  std::memcpy(context.held + context.held_length, in, fill);
  process_block(context, context.held, out);
  std::size_t written = kAesBlockSize;
  std::size_t consumed = fill;
  while (in_length - consumed > kAesBlockSize) {
    process_block(context, in + consumed, out + written);
    consumed += kAesBlockSize;
    written += kAesBlockSize;
  }
  context.held_length = in_length - consumed;
  std::memcpy(context.held, in + consumed, context.held_length);
  out_length = written;
  return kCipherOk;
}

int cipher_final(BlockCipherContext& context, std::uint8_t* out, std::size_t& out_length) {
  out_length = 0;
  if (!known_mode(context.mode) || !known_padding(context.padding) || out == nullptr) {
    return kCipherErrArgument;
  }
  const std::size_t held = context.held_length;
  // Cleared before the key, length and padding checks, so a final that fails there still drops the
  // held bytes, and calling it again returns kCipherOk with no output.
  context.held_length = 0;
  if (held == 0) return kCipherOk;
  if (!has_key(context)) return kCipherErrKeyLength;

  std::uint8_t block[kAesBlockSize] = {};
  if (context.mode == kCipherModeOfb || context.mode == kCipherModeCfb) {
    // The last key-stream block; OFB keeps it as its running value.
    aes_encrypt_block(context.key, context.running_iv, block);
    if (context.mode == kCipherModeOfb) std::memcpy(context.running_iv, block, kAesBlockSize);
    // Uses just as much key stream as there are bytes, so these modes may end on a partial block.
    xor_into(out, context.held, block, held);
    out_length = held;
    return kCipherOk;
  }
  if (held < kAesBlockSize) return kCipherErrIncomplete;
  // Decrypts into a local block so that out stays untouched when the padding is wrong.
  process_block(context, context.held, block);
  std::size_t count = 0;
  const int result = strip_padding(context.padding, block, count);
  if (result != kCipherOk) return result;
  std::memcpy(out, block, count);
  out_length = count;
  return kCipherOk;
}

}  // namespace stitch
