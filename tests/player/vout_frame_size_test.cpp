// The format callback's answer to the engine's proposed frame size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "player/vout_frame_size.h"
#include "player/vout_planes.h"

namespace {

// The picture's own size wins whenever both its sides are known; else the proposal stands.
// Whichever is chosen must be non-empty and fit the limit at four bytes a pixel, or the answer is
// 0 x 0.
TEST(VoutFrameSize, AnswersThePicturesOwnSizeWithinTheLimit) {
  constexpr std::uint64_t kLimit = 8192ull * 8192ull * 4ull;
  // The largest 32-bit side: multiplied in 32 bits, kHuge * kHuge * 4 would wrap to 4 bytes and
  // pass the limit.
  constexpr unsigned kHuge = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    // A zero on either side of the picture means its size is unknown, so {640, 0} counts as no
    // size at all.
    VoutFrameSize proposed, picture;
    std::uint64_t limit;
    VoutFrameSize answered;
  };
  // The limit applies to the size answered, not the one proposed, and a byte count equal to it
  // still passes: 8192 x 8208 is proposed, yet the 8192 x 8192 picture is accepted. In the last
  // case 1920 x 960 x 4 = 7372800 bytes meet a limit of 7372799 and are refused.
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

// Planar 4:2:0 chromas are kept as the engine decodes them; anything else
// is asked for as RV32.
TEST(VoutPlanes, KeepsPlanarChromasAndAsksRv32ForTheRest) {
  struct Case {
    const char* proposed;
    bool planarAllowed;
    const char* answered;
    FramePixels pixels;
    bool fullRange, swapped;
  };
  const Case cases[] = {
      {"I420", true, "I420", FramePixels::kPlanar420, false, false},
      {"IYUV", true, "IYUV", FramePixels::kPlanar420, false, false},
      {"J420", true, "J420", FramePixels::kPlanar420, true, false},
      {"YV12", true, "YV12", FramePixels::kPlanar420, false, true},
      {"I420", false, "RV32", FramePixels::kRv32, false, false},
      {"NV12", true, "RV32", FramePixels::kRv32, false, false},
      {"I444", true, "RV32", FramePixels::kRv32, false, false},
      {"I0AL", true, "RV32", FramePixels::kRv32, false, false},
      {"VAOP", true, "RV32", FramePixels::kRv32, false, false},
      {"RV32", true, "RV32", FramePixels::kRv32, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.proposed) + (c.planarAllowed ? "" : ", planar not allowed"));
    const VoutChroma answer = ChromaToAnswer(c.proposed, c.planarAllowed);
    // Exactly four characters are compared, so the name needs no terminating null.
    EXPECT_EQ(std::string(answer.name, 4), c.answered);
    EXPECT_EQ(answer.pixels, c.pixels);
    EXPECT_EQ(answer.fullRange, c.fullRange);
    EXPECT_EQ(answer.chromaSwapped, c.swapped);
  }
}

TEST(VoutPlanes, LaysOutPaddedPlanesWithChromaRoundedUp) {
  // 1921 x 961: odd both ways, so chroma is 961 x 481 and rows are padded.
  const VoutPlanes planar = PlanesOf(ChromaToAnswer("I420", true), {1921, 961});
  EXPECT_EQ(planar.count, 3);
  // Row lengths go up to the next multiple of 32: 1921 to 61 x 32 = 1952, and 961 to 31 x 32 =
  // 992.
  EXPECT_EQ(planar.pitches[0], 1952u);
  EXPECT_EQ(planar.pitches[1], 992u);
  EXPECT_EQ(planar.pitches[2], 992u);
  EXPECT_EQ(planar.lines[0], 961u);
  EXPECT_EQ(planar.lines[1], 481u);
  // Planes follow one another without gaps, padding included: the second starts at 1952 x 961 =
  // 1875872, the third 992 x 481 = 477152 bytes later.
  EXPECT_EQ(planar.engineOffsets[1], 1952u * 961);
  EXPECT_EQ(planar.engineOffsets[2], 1952u * 961 + 992u * 481);
  EXPECT_EQ(planar.bytes, 1952u * 961 + 2u * 992 * 481);
  EXPECT_EQ(planar.pictureOffsets[1], planar.engineOffsets[1]);
  EXPECT_EQ(planar.layout.rowPixels, 1952);
  EXPECT_EQ(planar.layout.chromaRowPixels, 992);
  EXPECT_FALSE(planar.layout.fullRange);

  // YV12 has V before U: the renderer still gets Y', Cb, Cr.
  const VoutPlanes swapped = PlanesOf(ChromaToAnswer("YV12", true), {64, 32});
  // Engine offsets keep the engine's plane order while picture offsets run Y', Cb, Cr, so Cb is
  // found in the engine's third plane.
  EXPECT_EQ(swapped.pictureOffsets[1], swapped.engineOffsets[2]);
  EXPECT_EQ(swapped.pictureOffsets[2], swapped.engineOffsets[1]);
  EXPECT_TRUE(PlanesOf(ChromaToAnswer("J420", true), {64, 32}).layout.fullRange);

  // NV12 is answered with RV32, which is one unpadded plane: 1921 x 4 = 7684 bytes a row, even
  // though the width is odd.
  const VoutPlanes rgb = PlanesOf(ChromaToAnswer("NV12", true), {1921, 961});
  EXPECT_EQ(rgb.count, 1);
  EXPECT_EQ(rgb.pitches[0], 1921u * 4);
  EXPECT_EQ(rgb.lines[0], 961u);
  EXPECT_EQ(rgb.bytes, 1921u * 4 * 961);
  EXPECT_EQ(rgb.layout.pixels, FramePixels::kRv32);
}

}  // namespace
