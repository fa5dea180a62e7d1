// The cipher layer: NIST SP 800-38A vectors, agreement with libcrypto for
// every mode and padding, the hold-back rule and every error code.
#include "stitch/block_cipher.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <random>

#include "stitch/result_codes.h"
#include "test_bytes.h"

namespace {

using stitch_test::Bytes;
using stitch_test::hex;

// Checks the streaming decipher layer with published vectors, with random input enciphered by
// libcrypto, and with input built to provoke each error code. The calls build on one context: init
// stores mode, padding and IV, set_key adds the key, reset starts a message, update takes pieces
// of any size, and final releases or rejects what was held back. One helper runs this whole
// sequence and stops at the first error; tests about a single call drive the context themselves.
constexpr char kSpKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
constexpr char kSpIv[] = "000102030405060708090a0b0c0d0e0f";
constexpr char kSpPlaintext[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// Runs init, set_key, reset, update over chunks of chunk bytes, final.
// Returns the first non-zero code, with the output so far.
int decipher(int mode, int padding, const Bytes& key, const Bytes& iv, const Bytes& in, Bytes& out,
             std::size_t chunk = 0) {
  stitch::BlockCipherContext context;
  out.clear();
  // An empty iv stands for "no IV" and reaches init as null.
  int result = stitch::cipher_init(context, mode, padding, iv.empty() ? nullptr : iv.data());
  if (result == 0) result = stitch::cipher_set_key(context, key.data(), key.size());
  if (result == 0) result = stitch::cipher_reset(context);
  if (result != 0) return result;
  // chunk 0 asks for a single piece: a step larger than the input makes the loop run once, or not
  // at all when the input is empty.
  if (chunk == 0) chunk = in.size() + 1;
  for (std::size_t at = 0; at < in.size(); at += chunk) {
    const std::size_t length = std::min(chunk, in.size() - at);
    // Update can release bytes held from earlier calls along with the new ones, so a piece needs
    // up to a block more room than its input.
    Bytes piece(length + 16);
    std::size_t written = 0;
    result = stitch::cipher_update(context, in.data() + at, length, piece.data(), written);
    if (result != 0) return result;
    // At most 16 bytes were held before and at least one stays held in the block modes, which
    // bounds the output at length + 16 - 1.
    EXPECT_LE(written, length + 15);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(written));
  }
  Bytes last(16);
  std::size_t written = 0;
  result = stitch::cipher_final(context, last.data(), written);
  // written starts at 0, so a final that fails without setting it appends nothing, and the output
  // of the updates is still there for the caller.
  out.insert(out.end(), last.begin(), last.begin() + static_cast<std::ptrdiff_t>(written));
  return result;
}

struct SpVector {
  const char* name;
  int mode;
  const char* ciphertext;
};

// NIST SP 800-38A appendix F, AES-128, decrypt direction (F.1.2, F.2.2,
// F.3.14, F.4.2).
class Sp80038aVector : public testing::TestWithParam<SpVector> {};

TEST_P(Sp80038aVector, DecryptsToThePlaintext) {
  const SpVector& vector = GetParam();
  // ECB does not chain blocks and so has no use for an IV.
  const Bytes iv = vector.mode == stitch::kCipherModeEcb ? Bytes{} : hex(kSpIv);
  // 0 passes everything at once, 1 and 7 split blocks, 16 matches them, and 17 and 33 make pieces
  // straddle block borders. The result must not depend on the split.
  for (std::size_t chunk : {0u, 1u, 7u, 16u, 17u, 33u}) {
    Bytes out;
    ASSERT_EQ(decipher(vector.mode, stitch::kCipherPaddingNone, hex(kSpKey), iv,
                       hex(vector.ciphertext), out, chunk),
              0)
        << chunk;
    EXPECT_EQ(out, hex(kSpPlaintext)) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Aes128, Sp80038aVector,
    testing::Values(SpVector{"ECB", stitch::kCipherModeEcb,
                             "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                             "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
                    SpVector{"CBC", stitch::kCipherModeCbc,
                             "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                             "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
                    SpVector{"OFB", stitch::kCipherModeOfb,
                             "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
                             "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
                    SpVector{"CFB128", stitch::kCipherModeCfb,
                             "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                             "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"}),
    [](const testing::TestParamInfo<SpVector>& vector_info) {
      // The name becomes part of the test's name, so it has to be unique and free of spaces and
      // punctuation.
      return std::string(vector_info.param.name);
    });

struct ModeCase {
  // Completes the libcrypto cipher name, as in "AES-192-CBC", and names the test as well.
  const char* openssl_mode;
  int mode;
  bool block_mode;  // ECB and CBC pad; OFB and CFB are streams
};

// Random keys, IVs, lengths and update chunking against libcrypto.
class CipherAgreesWithLibcrypto : public testing::TestWithParam<ModeCase> {};

TEST_P(CipherAgreesWithLibcrypto, OnRandomInputs) {
  const ModeCase& mode = GetParam();
  // The fixed seed repeats the key lengths, data lengths and chunk sizes on each run, with a
  // different sequence per mode. Keys, IVs and data come from RAND_bytes and differ between runs.
  std::mt19937 random(20240601u + static_cast<unsigned>(mode.mode));
  for (int trial = 0; trial < 200; ++trial) {
    // Gives 16, 24 or 32 bytes.
    const std::size_t key_length = 16 + 8 * (random() % 3);
    Bytes key(key_length);
    Bytes iv(16);
    ASSERT_EQ(RAND_bytes(key.data(), static_cast<int>(key.size())), 1);
    ASSERT_EQ(RAND_bytes(iv.data(), 16), 1);
    // In ECB and CBC even trials use padding and odd ones do not; the stream modes run unpadded
    // throughout.
    const bool pkcs7 = mode.block_mode && trial % 2 == 0;
    std::size_t length = random() % 200;
    // Unpadded block modes need whole blocks, so a length of 199 is cut by 7 to 192.
    if (mode.block_mode && !pkcs7) length -= length % 16;
    Bytes plaintext(length);
    if (length > 0) {
      ASSERT_EQ(RAND_bytes(plaintext.data(), static_cast<int>(length)), 1);
    }
    const std::string name = "AES-" + std::to_string(key_length * 8) + "-" + mode.openssl_mode;
    const Bytes ciphertext = stitch_test::openssl_encrypt(
        name.c_str(), key, mode.mode == stitch::kCipherModeEcb ? Bytes{} : iv, plaintext, pkcs7);
    Bytes out;
    // 1 to 40 bytes: pieces shorter than a block, exactly one block, and spanning several.
    const std::size_t chunk = 1 + random() % 40;
    ASSERT_EQ(decipher(mode.mode, pkcs7 ? stitch::kCipherPaddingPkcs7 : stitch::kCipherPaddingNone,
                       key, iv, ciphertext, out, chunk),
              0)
        << name << " length " << length << " chunk " << chunk;
    ASSERT_EQ(out, plaintext) << name << " length " << length << " chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, CipherAgreesWithLibcrypto,
                         testing::Values(ModeCase{"ECB", stitch::kCipherModeEcb, true},
                                         ModeCase{"CBC", stitch::kCipherModeCbc, true},
                                         ModeCase{"OFB", stitch::kCipherModeOfb, false},
                                         ModeCase{"CFB", stitch::kCipherModeCfb, false}),
                         [](const testing::TestParamInfo<ModeCase>& mode_info) {
                           return std::string(mode_info.param.openssl_mode);
                         });

// Padding can be recognised only in the last block, and update cannot know whether more input
// follows. It therefore keeps the newest bytes until either more input or final arrives.
TEST(CipherUpdate, HoldsBackTheLastOneToSixteenBytes) {
  const Bytes key(16, 0x11);
  stitch::BlockCipherContext context;
  ASSERT_EQ(
      stitch::cipher_init(context, stitch::kCipherModeEcb, stitch::kCipherPaddingPkcs7, nullptr),
      0);
  ASSERT_EQ(stitch::cipher_set_key(context, key.data(), key.size()), 0);
  ASSERT_EQ(stitch::cipher_reset(context), 0);
  const Bytes in(64, 0xAB);
  Bytes out(64 + 16);
  // A value update would not produce here, so the check for 0 proves that written is set even when
  // nothing comes out.
  std::size_t written = 99;
  // Up to 16 bytes in total: nothing comes out yet.
  ASSERT_EQ(stitch::cipher_update(context, in.data(), 16, out.data(), written), 0);
  EXPECT_EQ(written, 0u);
  // 16 held + 32 new: two blocks out, the last full block held back.
  ASSERT_EQ(stitch::cipher_update(context, in.data(), 32, out.data(), written), 0);
  EXPECT_EQ(written, 32u);
  // 16 held + 1 new: one block out, one byte held.
  ASSERT_EQ(stitch::cipher_update(context, in.data(), 1, out.data(), written), 0);
  EXPECT_EQ(written, 16u);
  // 16 + 32 + 1 = 49 bytes went in and 0 + 32 + 16 = 48 came out, which leaves one.
  EXPECT_EQ(context.held_length, 1u);
}

// Every cipher code, reached through the public calls.
TEST(CipherCodes, UnknownModeOrPaddingIs4097) {
  stitch::BlockCipherContext context;
  // One bad argument is enough: the first two calls pair a bad mode with a valid padding, the next
  // two a valid mode with a bad padding.
  EXPECT_EQ(stitch::cipher_init(context, 0, stitch::kCipherPaddingNone, nullptr), 4097);
  EXPECT_EQ(stitch::cipher_init(context, 5, stitch::kCipherPaddingNone, nullptr), 4097);
  EXPECT_EQ(stitch::cipher_init(context, stitch::kCipherModeCbc, 0, nullptr), 4097);
  EXPECT_EQ(stitch::cipher_init(context, stitch::kCipherModeCbc, 3, nullptr), 4097);
  // A context left with a bad mode refuses to work as well.
  const Bytes key(16, 1);
  // Setting a key still succeeds after a refused init. With a key in place, the 4097 below cannot
  // be mistaken for the 4098 of a missing key.
  ASSERT_EQ(stitch::cipher_set_key(context, key.data(), key.size()), 0);
  Bytes in(32, 0);
  Bytes out(48);
  std::size_t written = 0;
  EXPECT_EQ(stitch::cipher_update(context, in.data(), in.size(), out.data(), written), 4097);
  EXPECT_EQ(stitch::cipher_final(context, out.data(), written), 4097);
}

TEST(CipherCodes, SameOrOverlappingBuffersAre4097) {
  stitch::BlockCipherContext context;
  const Bytes key(16, 1);
  ASSERT_EQ(
      stitch::cipher_init(context, stitch::kCipherModeEcb, stitch::kCipherPaddingNone, nullptr), 0);
  ASSERT_EQ(stitch::cipher_set_key(context, key.data(), key.size()), 0);
  Bytes buffer(96, 0);
  std::size_t written = 0;
  EXPECT_EQ(stitch::cipher_update(context, buffer.data(), 48, buffer.data(), written), 4097);
  // The input covers bytes 16 to 63 and the output starts at 0, so 48 output bytes would run into
  // input not yet read.
  EXPECT_EQ(stitch::cipher_update(context, buffer.data() + 16, 48, buffer.data(), written), 4097);
  // The input ends at byte 31 and the output starts at 47, which is 32 + 15, so the ranges stay
  // apart. Even 47 output bytes would end at 94, inside the 96.
  EXPECT_EQ(stitch::cipher_update(context, buffer.data(), 32, buffer.data() + 47, written), 0);
}

TEST(CipherCodes, KeyLengthOtherThan16_24_32Is4098) {
  stitch::BlockCipherContext context;
  ASSERT_EQ(
      stitch::cipher_init(context, stitch::kCipherModeEcb, stitch::kCipherPaddingNone, nullptr), 0);
  const Bytes key(40, 7);
  for (std::size_t length : {0u, 8u, 15u, 17u, 23u, 25u, 31u, 33u, 40u}) {
    EXPECT_EQ(stitch::cipher_set_key(context, key.data(), length), 4098) << length;
  }
  // The same context takes a valid key after all the refusals, and takes a new key in place of an
  // earlier one.
  for (std::size_t length : {16u, 24u, 32u}) {
    EXPECT_EQ(stitch::cipher_set_key(context, key.data(), length), 0) << length;
  }
}

TEST(CipherCodes, UpdateWithoutKeyIs4098) {
  stitch::BlockCipherContext context;
  ASSERT_EQ(
      stitch::cipher_init(context, stitch::kCipherModeEcb, stitch::kCipherPaddingNone, nullptr), 0);
  Bytes in(32, 0);
  Bytes out(48);
  std::size_t written = 0;
  // A missing key shares its code with a key of the wrong length.
  EXPECT_EQ(stitch::cipher_update(context, in.data(), in.size(), out.data(), written), 4098);
}

// Encrypts one block without padding so that its last bytes are chosen.
Bytes block_with_tail(const Bytes& key, std::initializer_list<std::uint8_t> tail) {
  // 0x20 is 32, above the highest pad value of 16, so the filler can never count as padding.
  Bytes plain(16, 0x20);
  std::copy(tail.begin(), tail.end(), plain.end() - static_cast<std::ptrdiff_t>(tail.size()));
  return stitch_test::openssl_encrypt("AES-128-ECB", key, {}, plain, false);
}

TEST(CipherCodes, BrokenPkcs7PaddingIs4099) {
  const Bytes key(16, 0x5A);
  // The last byte has to be 1 to 16 and has to be repeated that many times. {3, 4, 3} asks for
  // three 3s but has a 4 among them; {5, 5, 5, 5} asks for five 5s, and the fifth byte from the
  // end is filler.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"last byte 0", block_with_tail(key, {0})},
      {"last byte 17", block_with_tail(key, {17})},
      {"last byte 255", block_with_tail(key, {255})},
      {"pad bytes differ", block_with_tail(key, {3, 4, 3})},
      {"run shorter than its value", block_with_tail(key, {5, 5, 5, 5})},
  };
  for (const auto& [name, ciphertext] : cases) {
    Bytes out;
    EXPECT_EQ(
        decipher(stitch::kCipherModeEcb, stitch::kCipherPaddingPkcs7, key, {}, ciphertext, out),
        4099)
        << name;
  }
  // The same blocks pass without padding removal.
  Bytes out;
  EXPECT_EQ(decipher(stitch::kCipherModeEcb, stitch::kCipherPaddingNone, key, {},
                     block_with_tail(key, {0}), out),
            0);
  EXPECT_EQ(out.size(), 16u);
  // A full padding block (16 x 16) leaves nothing.
  Bytes sixteen(16, 16);
  // The padding is written by hand, so libcrypto must not add a second padding block.
  const Bytes full = stitch_test::openssl_encrypt("AES-128-ECB", key, {}, sixteen, false);
  EXPECT_EQ(decipher(stitch::kCipherModeEcb, stitch::kCipherPaddingPkcs7, key, {}, full, out), 0);
  // The helper clears out first, so the 16 bytes of the previous call do not linger here.
  EXPECT_TRUE(out.empty());
}

TEST(CipherCodes, IncompleteFinalBlockIs4101) {
  const Bytes key(16, 0x33);
  for (int mode : {stitch::kCipherModeEcb, stitch::kCipherModeCbc}) {
    // None is a multiple of 16, so each leaves final with part of a block. That must be reported
    // as 4101, not as the 4099 of broken padding.
    for (std::size_t length : {1u, 15u, 17u, 31u, 47u}) {
      Bytes out;
      EXPECT_EQ(
          decipher(mode, stitch::kCipherPaddingPkcs7, key, Bytes(16, 0), Bytes(length, 9), out),
          4101)
          << "mode " << mode << " length " << length;
    }
  }
  // Stream modes take any length.
  for (int mode : {stitch::kCipherModeOfb, stitch::kCipherModeCfb}) {
    Bytes out;
    // Padding removal is requested but has no effect in a stream mode: all 17 bytes come back.
    EXPECT_EQ(decipher(mode, stitch::kCipherPaddingPkcs7, key, Bytes(16, 0), Bytes(17, 9), out), 0);
    EXPECT_EQ(out.size(), 17u);
  }
}

// In CBC each ciphertext block serves as IV for the next, so a pass leaves the context with the
// last ciphertext block as its IV. Without the reset, the first block of the second pass would
// come out wrong.
TEST(CipherReset, RestartsTheRunningIv) {
  const Bytes key = hex(kSpKey);
  const Bytes iv = hex(kSpIv);
  const Bytes ciphertext = hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  stitch::BlockCipherContext context;
  ASSERT_EQ(
      stitch::cipher_init(context, stitch::kCipherModeCbc, stitch::kCipherPaddingNone, iv.data()),
      0);
  ASSERT_EQ(stitch::cipher_set_key(context, key.data(), key.size()), 0);
  // 32 bytes of output plus one spare block.
  Bytes first(48);
  Bytes second(48);
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t tail = 0;
  for (Bytes* out : {&first, &second}) {
    ASSERT_EQ(stitch::cipher_reset(context), 0);
    ASSERT_EQ(stitch::cipher_update(context, ciphertext.data(), ciphertext.size(), out->data(), a),
              0);
    // Update releases 16 of the 32 bytes and holds the other 16, so final has to write behind the
    // first a bytes.
    ASSERT_EQ(stitch::cipher_final(context, out->data() + a, b), 0);
    tail = a + b;
  }
  EXPECT_EQ(tail, 32u);
  EXPECT_EQ(first, second);
  // 64 hex digits are 32 bytes, the first two blocks of the plaintext.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 32), hex(std::string(kSpPlaintext).substr(0, 64)));
}

}  // namespace
