/*
 * Decides whether a proposed planar 4:2:0 chroma is kept or RV32 is asked for, then works out
 * pitches, line counts and plane offsets for that choice. The VoutChroma from ChromaToAnswer is
 * the input of PlanesOf, which lays the planes back to back in one buffer. Plane positions are
 * recorded twice, because the engine may put Cr before Cb while the picture offsets keep Y', Cb,
 * Cr.
 */
#include "player/vout_planes.h"

#include <cstring>

namespace {

struct PlanarChroma {
  const char* name;
  bool fullRange;
  bool chromaSwapped;
};

constexpr PlanarChroma kPlanarChromas[] = {
    {"I420", false, false},
    {"IYUV", false, false},
    {"J420", true, false},
    {"YV12", false, true},
};

// Rounds up to the next multiple of 32: 960 stays 960, 961 becomes 992.
unsigned PaddedRow(unsigned bytes) {
  return (bytes + kPlanarRowAlignment - 1) / kPlanarRowAlignment * kPlanarRowAlignment;
}

}  // namespace

VoutChroma ChromaToAnswer(const char* proposed, bool planarAllowed) {
  if (!planarAllowed || !proposed) return {};
  // Exactly four bytes are compared, since the proposal has no terminator.
  for (const PlanarChroma& planar : kPlanarChromas)
    if (std::memcmp(proposed, planar.name, 4) == 0)
      return {planar.name, FramePixels::kPlanar420, planar.fullRange, planar.chromaSwapped};
  return {};
}

VoutPlanes PlanesOf(const VoutChroma& chroma, VoutFrameSize size) {
  VoutPlanes planes;
  FrameLayout& layout = planes.layout;
  layout.width = static_cast<int>(size.width);
  layout.height = static_cast<int>(size.height);
  layout.pixels = chroma.pixels;
  if (chroma.pixels == FramePixels::kRv32) {
    planes.pitches[0] = size.width * 4;
    planes.lines[0] = size.height;
    planes.bytes = std::uint64_t{size.width} * 4 * size.height;
    layout.rowPixels = layout.width;
    return planes;
  }
  // Halves round up so that an odd last column or row keeps its chroma sample: a width of 5 gives
  // 3.
  const unsigned chromaWidth = (size.width + 1) / 2;
  const unsigned chromaHeight = (size.height + 1) / 2;
  planes.count = 3;
  planes.pitches[0] = PaddedRow(size.width);
  planes.pitches[1] = planes.pitches[2] = PaddedRow(chromaWidth);
  planes.lines[0] = size.height;
  planes.lines[1] = planes.lines[2] = chromaHeight;
  const std::uint64_t lumaBytes = std::uint64_t{planes.pitches[0]} * size.height;
  const std::uint64_t chromaBytes = std::uint64_t{planes.pitches[1]} * chromaHeight;
  planes.engineOffsets[1] = lumaBytes;
  planes.engineOffsets[2] = lumaBytes + chromaBytes;
  planes.bytes = lumaBytes + 2 * chromaBytes;
  // For 1920 x 960 the engine's planes start at 0, 1843200 and 2304000. With YV12, Cb is the last
  // of them, so pictureOffsets[1] becomes 2304000.
  planes.pictureOffsets[1] = planes.engineOffsets[chroma.chromaSwapped ? 2 : 1];
  planes.pictureOffsets[2] = planes.engineOffsets[chroma.chromaSwapped ? 1 : 2];
  layout.rowPixels = static_cast<int>(planes.pitches[0]);
  layout.chromaRowPixels = static_cast<int>(planes.pitches[1]);
  layout.fullRange = chroma.fullRange;
  return planes;
}
