// The AES block cipher against FIPS-197 Appendix C and against libcrypto.
#include "stitch/aes.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "test_bytes.h"

namespace {

using stitch_test::Bytes;
using stitch_test::hex;

// Checks the single-block AES calls in both directions, against published example vectors and
// against libcrypto on random input. A key is first expanded into a schedule, and both block calls
// then read that schedule, so a failed expansion ends the test at once. A separate test feeds
// expansion the key lengths it has to refuse.
struct FipsExample {
  const char* key;
  const char* ciphertext;
};

// FIPS-197 Appendix C.1, C.2, C.3: plaintext 00112233445566778899aabbccddeeff.
class AesFipsExample : public testing::TestWithParam<FipsExample> {};

TEST_P(AesFipsExample, EnciphersAndDeciphersTheExampleBlock) {
  const Bytes key = hex(GetParam().key);
  const Bytes plaintext = hex("00112233445566778899aabbccddeeff");
  const Bytes ciphertext = hex(GetParam().ciphertext);
  stitch::AesKeySchedule schedule;
  ASSERT_TRUE(stitch::aes_expand_key(key.data(), key.size(), schedule));
  Bytes block(16);
  stitch::aes_encrypt_block(schedule, plaintext.data(), block.data());
  EXPECT_EQ(block, ciphertext);
  // Starts from the published ciphertext, not from the block just enciphered, so a fault in
  // encryption cannot hide one in decryption.
  stitch::aes_decrypt_block(schedule, ciphertext.data(), block.data());
  EXPECT_EQ(block, plaintext);
}

INSTANTIATE_TEST_SUITE_P(
    Fips197AppendixC, AesFipsExample,
    testing::Values(FipsExample{"000102030405060708090a0b0c0d0e0f",
                                "69c4e0d86a7b0430d8cdb78070b4c55a"},
                    FipsExample{"000102030405060708090a0b0c0d0e0f1011121314151617",
                                "dda97ca4864cdfe06eaf70a0ec0d7191"},
                    FipsExample{"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                                "8ea2b7ca516745bfeafc49904b496089"}));

TEST(AesKeyExpansion, RefusesOtherKeyLengths) {
  // 33 bytes back the longest length tried below.
  const Bytes key(33, 0x42);
  stitch::AesKeySchedule schedule;
  for (std::size_t length : {0u, 1u, 15u, 17u, 20u, 31u, 33u}) {
    EXPECT_FALSE(stitch::aes_expand_key(key.data(), length, schedule)) << length;
  }
  // 16 is a valid length, so the null pointer alone must cause the refusal.
  EXPECT_FALSE(stitch::aes_expand_key(nullptr, 16, schedule));
}

TEST(AesBlock, AgreesWithLibcryptoOnRandomKeysAndBlocks) {
  for (int trial = 0; trial < 300; ++trial) {
    // trial % 3 is 0, 1 or 2, so the keys cycle through 16, 24 and 32 bytes.
    const std::size_t key_length = 16 + 8 * static_cast<std::size_t>(trial % 3);
    Bytes key(key_length);
    Bytes block(16);
    ASSERT_EQ(RAND_bytes(key.data(), static_cast<int>(key.size())), 1);
    ASSERT_EQ(RAND_bytes(block.data(), 16), 1);
    const std::string name = "AES-" + std::to_string(key_length * 8) + "-ECB";
    // ECB without IV or padding maps one block to one block, which makes libcrypto's output
    // directly comparable.
    const Bytes expected = stitch_test::openssl_encrypt(name.c_str(), key, {}, block, false);
    stitch::AesKeySchedule schedule;
    ASSERT_TRUE(stitch::aes_expand_key(key.data(), key.size(), schedule));
    Bytes ours(16);
    stitch::aes_encrypt_block(schedule, block.data(), ours.data());
    ASSERT_EQ(ours, expected) << name;
    stitch::aes_decrypt_block(schedule, expected.data(), ours.data());
    ASSERT_EQ(ours, block) << name;
  }
}

}  // namespace
