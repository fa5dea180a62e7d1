#pragma once
// The frame size the format callback answers to the media engine's
// proposal. The engine scales the decoded picture into whatever size the
// callback keeps, and its proposal need not be the picture's own (1920 x 962
// for a 1920 x 960 H.264 picture): answering the picture's size makes it
// convert without scaling, so the frame's pixels are the picture's.
#include <cstdint>

struct VoutFrameSize {
  unsigned width = 0;
  unsigned height = 0;
};

// Frames beyond this are refused rather than allocated (8K x 8K RV32).
inline constexpr std::uint64_t kMaxVoutFrameBytes = 8192ull * 8192ull * 4ull;

// The picture's size when it is known (both sides non-zero), else the
// proposal; {0, 0}, a refusal, when that is empty or its RV32 frame would
// take more than maxBytes.
VoutFrameSize AnswerFormatProposal(VoutFrameSize proposed, VoutFrameSize picture,
                                   std::uint64_t maxBytes);
