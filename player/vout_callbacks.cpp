#include "player/vout_callbacks.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/trace.h"
#include "player/vout_frame_size.h"
#include "player/vout_planes.h"
#include "render/opengl_render.h"

namespace {

static_assert(kMaxVoutFrameBytes <= 0xFFFFFFFFull, "a frame's byte count fits the record");

// The picture's size as the renderer was configured with it for the source
// (the frame size MediaInfo reports); zero when unknown.
VoutFrameSize PictureSize(const COpenglRender* renderer) {
  if (!renderer) return {};
  const RenderState state = renderer->State();
  if (state.sourceWidth <= 0 || state.sourceHeight <= 0) return {};
  return {static_cast<unsigned>(state.sourceWidth), static_cast<unsigned>(state.sourceHeight)};
}

}  // namespace

unsigned VoutFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                    unsigned* pitches, unsigned* lines) {
  auto* renderer = static_cast<COpenglRender*>(*opaque);
  platform::Trace("in vout_format\n");
  platform::Trace("glRender instance:%p\n", static_cast<void*>(renderer));

  const VoutFrameSize answer =
      AnswerFormatProposal({*width, *height}, PictureSize(renderer), kMaxVoutFrameBytes);
  const VoutChroma kept = ChromaToAnswer(chroma, renderer && renderer->PlanarFramesAllowed());
  platform::Trace("vout_format proposed %.4s %ux%u, answered %s %ux%u\n", chroma, *width, *height,
                  kept.name, answer.width, answer.height);
  if (answer.width == 0) return 0;
  auto* record = new (std::nothrow) VoutContext;
  if (!record) return 0;
  record->renderer = renderer;
  record->width = answer.width;
  record->height = answer.height;
  const VoutPlanes planes = PlanesOf(kept, answer);
  record->layout = planes.layout;
  std::copy(std::begin(planes.engineOffsets), std::end(planes.engineOffsets),
            record->engineOffsets);
  std::copy(std::begin(planes.pictureOffsets), std::end(planes.pictureOffsets),
            record->pictureOffsets);
  record->size = planes.bytes;
  record->buffer.reset(new (std::nothrow) std::uint8_t[planes.bytes]);
  if (!record->buffer) {
    delete record;
    return 0;
  }
  *opaque = record;

  // The GL context and shaders are set up at the first display, not here:
  // the engine proposes a format several times before frames flow (three
  // times for an ordinary H.264 file), and each context costs 40 to 100 ms
  // on a software renderer, time the first frames then lacked.
  std::memcpy(chroma, kept.name, 4);
  chroma[4] = '\0';
  *width = record->width;
  *height = record->height;
  for (int i = 0; i < planes.count; ++i) {
    pitches[i] = planes.pitches[i];
    lines[i] = planes.lines[i];
  }
  return 1;
}

void VoutCleanup(void* opaque) {
  platform::Trace("in vout_cleanup\n");
  auto* record = static_cast<VoutContext*>(opaque);
  if (!record) return;
  if (record->renderer) record->renderer->ReleaseShaders();
  delete record;
}

void* VoutLock(void* opaque, void** planes) {
  auto* record = static_cast<VoutContext*>(opaque);
  // The engine's plane order: Y', U, V for I420 and J420, Y', V, U for YV12.
  const int count = record->layout.pixels == FramePixels::kPlanar420 ? 3 : 1;
  for (int i = 0; i < count; ++i) planes[i] = record->buffer.get() + record->engineOffsets[i];
  return nullptr;
}

void VoutUnlock(void*, void*, void* const*) {}

void VoutDisplay(void* opaque, void*) {
  auto* record = static_cast<VoutContext*>(opaque);
  COpenglRender* renderer = record->renderer;
  if (!renderer) return;
  // The layout first: the program InitShaders builds depends on it.
  renderer->SetFrameLayout(record->layout);
  if (!record->shadersTried) {
    record->shadersTried = true;
    renderer->InitShaders();
  }
  VideoFrame frame;
  const int count = record->layout.pixels == FramePixels::kPlanar420 ? 3 : 1;
  for (int i = 0; i < count; ++i) frame.planes[i] = record->buffer.get() + record->pictureOffsets[i];
  renderer->DrawFrame(frame);
}
