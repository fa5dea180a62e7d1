#include "player/vout_frame_size.h"

VoutFrameSize AnswerFormatProposal(VoutFrameSize proposed, VoutFrameSize picture,
                                   std::uint64_t maxBytes) {
  const bool pictureKnown = picture.width > 0 && picture.height > 0;
  const VoutFrameSize answer = pictureKnown ? picture : proposed;
  if (answer.width == 0 || answer.height == 0) return {};
  // Width x height fits 64 bits; four bytes a pixel might not.
  const std::uint64_t pixels = std::uint64_t{answer.width} * answer.height;
  if (pixels > maxBytes / 4) return {};
  return answer;
}
