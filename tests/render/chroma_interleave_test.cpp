// Cb and Cr woven into pairs, row padding left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/chroma_interleave.h"

namespace {

TEST(ChromaInterleave, WeavesEachRowsSamplesAndSkipsThePadding) {
  // 3 x 2 samples in rows of 5; the padding holds 0xEE, which must not
  // appear.
  const std::vector<std::uint8_t> cb = {1, 2, 3, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE};
  const std::vector<std::uint8_t> cr = {11, 12, 13, 0xEE, 0xEE, 14, 15, 16, 0xEE, 0xEE};
  std::vector<std::uint8_t> out(3 * 2 * 2 + 1, 0x55);
  render::InterleaveChroma(cb.data(), cr.data(), 5, 3, 2, out.data());
  const std::vector<std::uint8_t> expected = {1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 0x55};
  EXPECT_EQ(out, expected) << "the byte after the last pair is untouched";
}

}  // namespace
