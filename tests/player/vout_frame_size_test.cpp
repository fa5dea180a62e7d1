// The format callback's answer to the engine's proposed frame size.
#include <gtest/gtest.h>

#include <cstdint>

#include "player/vout_frame_size.h"

namespace {

TEST(VoutFrameSize, AnswersThePicturesOwnSizeWithinTheLimit) {
  constexpr std::uint64_t kLimit = 8192ull * 8192ull * 4ull;
  constexpr unsigned kHuge = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    VoutFrameSize proposed, picture;
    std::uint64_t limit;
    VoutFrameSize answered;
  };
  const Case cases[] = {
      {"rows added to the picture", {1920, 962}, {1920, 960}, kLimit, {1920, 960}},
      {"rows rounded up to a block", {1920, 1088}, {1920, 1080}, kLimit, {1920, 1080}},
      {"a proposal of the picture's size", {2880, 1440}, {2880, 1440}, kLimit, {2880, 1440}},
      {"a smaller proposal", {960, 480}, {1920, 960}, kLimit, {1920, 960}},
      {"picture size unknown", {640, 336}, {0, 0}, kLimit, {640, 336}},
      {"picture height unknown", {640, 336}, {640, 0}, kLimit, {640, 336}},
      {"empty proposal, picture unknown", {0, 480}, {0, 0}, kLimit, {0, 0}},
      {"empty proposal, picture known", {0, 0}, {1440, 720}, kLimit, {1440, 720}},
      {"picture exactly at the limit", {8192, 8208}, {8192, 8192}, kLimit, {8192, 8192}},
      {"picture a row beyond the limit", {8192, 8192}, {8192, 8193}, kLimit, {0, 0}},
      {"proposal beyond the limit", {16384, 8192}, {0, 0}, kLimit, {0, 0}},
      {"sizes whose byte count overflows", {kHuge, kHuge}, {kHuge, kHuge}, kLimit, {0, 0}},
      {"a tighter limit", {1920, 962}, {1920, 960}, 1920ull * 960 * 4 - 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VoutFrameSize answer = AnswerFormatProposal(c.proposed, c.picture, c.limit);
    EXPECT_EQ(answer.width, c.answered.width);
    EXPECT_EQ(answer.height, c.answered.height);
  }
}

}  // namespace
