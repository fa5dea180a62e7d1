#include "player/vout_callbacks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "player/vout_frame_size.h"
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
  std::printf("in vout_format\n");
  std::printf("glRender instance:%p\n", static_cast<void*>(renderer));
  std::fflush(stdout);

  const VoutFrameSize answer =
      AnswerFormatProposal({*width, *height}, PictureSize(renderer), kMaxVoutFrameBytes);
  std::printf("vout_format proposed %ux%u, answered %ux%u\n", *width, *height, answer.width,
              answer.height);
  std::fflush(stdout);
  if (answer.width == 0) return 0;
  auto* record = new (std::nothrow) VoutContext;
  if (!record) return 0;
  record->renderer = renderer;
  record->width = answer.width;
  record->height = answer.height;
  record->size = answer.width * answer.height * 4;
  record->buffer.reset(new (std::nothrow) std::uint8_t[record->size]);
  if (!record->buffer) {
    delete record;
    return 0;
  }
  *opaque = record;

  // The GL context and shaders are set up at the first display, not here:
  // the engine proposes a format several times before frames flow (three
  // times for an ordinary H.264 file), and each context costs 40 to 100 ms
  // on a software renderer, time the first frames then lacked.
  std::memcpy(chroma, "RV32", 4);
  chroma[4] = '\0';
  *width = record->width;
  *height = record->height;
  pitches[0] = record->width * 4;
  lines[0] = record->height;
  return 1;
}

void VoutCleanup(void* opaque) {
  std::printf("in vout_cleanup\n");
  std::fflush(stdout);
  auto* record = static_cast<VoutContext*>(opaque);
  if (!record) return;
  if (record->renderer) record->renderer->ReleaseShaders();
  delete record;
}

void* VoutLock(void* opaque, void** planes) {
  planes[0] = static_cast<VoutContext*>(opaque)->buffer.get();
  return nullptr;
}

void VoutUnlock(void*, void*, void* const*) {}

void VoutDisplay(void* opaque, void*) {
  auto* record = static_cast<VoutContext*>(opaque);
  COpenglRender* renderer = record->renderer;
  if (!renderer) return;
  if (!record->shadersTried) {
    record->shadersTried = true;
    renderer->InitShaders();
  }
  // The whole buffer is the picture.
  renderer->SetFrameLayout({static_cast<int>(record->width), static_cast<int>(record->height),
                            static_cast<int>(record->width)});
  renderer->DrawFrame(record->buffer.get());
}
