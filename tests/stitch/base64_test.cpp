// Base64 decoding of the calibration text against RFC 4648 and libcrypto.
#include "stitch/base64.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "test_bytes.h"

namespace {

using stitch_test::Bytes;

// Checks how base64 text is measured, sized and decoded, with fixed vectors, edge cases and a
// comparison with libcrypto. The helper runs the calls in the order they depend on each other: the
// length of the leading alphabet run sizes the buffer, the decoder fills it, and the returned
// length cuts off the unused rest. Measuring and sizing also have tests of their own.
std::string decode(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const int n = stitch::base64_text_length(bytes, static_cast<int>(text.size()));
  Bytes out(static_cast<std::size_t>(stitch::base64_decoded_capacity(n)), 0xEE);
  const int length = stitch::base64_decode(bytes, n, out.data());
  return std::string(out.begin(), out.begin() + length);
}

struct Rfc4648Case {
  const char* decoded;
  const char* encoded;
};

// RFC 4648 section 10. "=" ends the text like any byte outside the alphabet,
// so the padded and unpadded forms decode alike.
class Base64Rfc4648 : public testing::TestWithParam<Rfc4648Case> {};

TEST_P(Base64Rfc4648, DecodesWithAndWithoutPadding) {
  const std::string encoded = GetParam().encoded;
  EXPECT_EQ(decode(encoded), GetParam().decoded);
  // Without a "=" find gives npos and substr keeps the whole text, so "Zm9v" is simply decoded
  // twice.
  const std::string unpadded = encoded.substr(0, encoded.find('='));
  EXPECT_EQ(decode(unpadded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Rfc4648,
                         testing::Values(Rfc4648Case{"", ""}, Rfc4648Case{"f", "Zg=="},
                                         Rfc4648Case{"fo", "Zm8="}, Rfc4648Case{"foo", "Zm9v"},
                                         Rfc4648Case{"foob", "Zm9vYg=="},
                                         Rfc4648Case{"fooba", "Zm9vYmE="},
                                         Rfc4648Case{"foobar", "Zm9vYmFy"}));

TEST(Base64TextLength, EndsAtTheFirstByteOutsideTheAlphabet) {
  // The NUL case passes its length explicitly, because a plain literal would end at the NUL.
  const std::vector<std::pair<std::string, int>> cases = {
      {"Zm9v=Zm9v", 4},
      {"Zm9v-_", 4},
      {"Zm9v\nZm9v", 4},
      {"Zm+/9", 5},
      {std::string("Zm\0v", 4), 2},
      {"\xC3Zm9v", 0},
      {"", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(stitch::base64_text_length(reinterpret_cast<const std::uint8_t*>(text.data()),
                                         static_cast<int>(text.size())),
              expected)
        << text;
  }
}

TEST(Base64TextLength, NeverReadsPastTheGivenLength) {
  // Only the first 3 bytes belong to the buffer; the scan must stop there.
  const std::string text = "Zm9vYmFy";
  // The bytes after the third are in the alphabet too, so nothing but the length argument can end
  // the scan.
  EXPECT_EQ(stitch::base64_text_length(reinterpret_cast<const std::uint8_t*>(text.data()), 3), 3);
  EXPECT_EQ(stitch::base64_text_length(nullptr, 10), 0);
}

// One character carries 6 bits, too few for a byte: "Zm9vY" gives the three bytes of "Zm9v" and
// drops the Y.
TEST(Base64Decode, LastGroupOfOneCharacterGivesNoByte) {
  EXPECT_EQ(decode("Z"), "");
  EXPECT_EQ(decode("Zm9vY"), "foo");
  EXPECT_EQ(decode("Zm9vYmFyZ"), "foobar");
}

TEST(Base64Decode, CapacityFollowsTheGroupCount) {
  // Three bytes per started group of four, plus one: 5 characters are two groups, so 2 x 3 + 1 =
  // 7.
  const std::vector<std::pair<int, int>> cases = {{1, 4}, {2, 4}, {4, 4}, {5, 7}, {8, 7}, {9, 10}};
  for (const auto& [n, capacity] : cases)
    EXPECT_EQ(stitch::base64_decoded_capacity(n), capacity) << n;
}

TEST(Base64Decode, AgreesWithLibcryptoOnRandomData) {
  // Consecutive lengths cover every remainder modulo 3, and with it each form of padding.
  for (std::size_t length = 0; length < 300; ++length) {
    Bytes data(length);
    if (length > 0) {
      ASSERT_EQ(RAND_bytes(data.data(), static_cast<int>(length)), 1);
    }
    const std::string text = stitch_test::base64_encode(data);
    const std::string decoded = decode(text);
    ASSERT_EQ(Bytes(decoded.begin(), decoded.end()), data) << length;
  }
}

}  // namespace
