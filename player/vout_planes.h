#pragma once
// The pixel format the format callback answers to the engine's proposal,
// and where each plane of a frame lies in the callbacks' buffer. A chroma
// the engine decodes as planar 4:2:0 is kept as it is (no conversion on
// the processor; the renderer turns it into RGB); anything else is asked
// for as RV32, which the engine converts to.
#include <cstddef>
#include <cstdint>

#include "player/vout_frame_size.h"
#include "render/opengl_render.h"

struct VoutChroma {
  const char* name = "RV32";  // four characters
  FramePixels pixels = FramePixels::kRv32;
  bool fullRange = false;     // J420: the JPEG range
  bool chromaSwapped = false; // YV12: the V plane before the U plane
};

// proposed: the engine's four-character chroma (not terminated).
VoutChroma ChromaToAnswer(const char* proposed, bool planarAllowed);

struct VoutPlanes {
  int count = 1;
  unsigned pitches[3] = {};
  unsigned lines[3] = {};
  // Byte offsets in the engine's plane order, and in Y', Cb, Cr order.
  std::size_t engineOffsets[3] = {};
  std::size_t pictureOffsets[3] = {};
  std::uint64_t bytes = 0;
  FrameLayout layout;
};

// Planar rows are padded to a multiple of this many bytes, so that the
// engine's copy and the texture upload move whole vectors.
inline constexpr unsigned kPlanarRowAlignment = 32;

VoutPlanes PlanesOf(const VoutChroma& chroma, VoutFrameSize size);
