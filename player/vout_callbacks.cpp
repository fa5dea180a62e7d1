#include "player/vout_callbacks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "render/opengl_render.h"

namespace {

// Frames beyond this are refused rather than allocated (8K x 8K RV32).
constexpr std::uint64_t kMaxFrameBytes = 8192ull * 8192ull * 4ull;

// The part of a proposed buffer that holds the picture: the source size
// the renderer was configured with when it fits inside, else everything.
void VisibleSize(const COpenglRender* renderer, VoutContext* record) {
  record->visibleWidth = record->width;
  record->visibleHeight = record->height;
  if (!renderer) return;
  const RenderState state = renderer->State();
  const int w = state.sourceWidth, h = state.sourceHeight;
  if (w > 0 && h > 0 && static_cast<unsigned>(w) <= record->width &&
      static_cast<unsigned>(h) <= record->height) {
    record->visibleWidth = static_cast<unsigned>(w);
    record->visibleHeight = static_cast<unsigned>(h);
  }
}

}  // namespace

unsigned VoutFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                    unsigned* pitches, unsigned* lines) {
  auto* renderer = static_cast<COpenglRender*>(*opaque);
  std::printf("in vout_format\n");
  std::printf("glRender instance:%p\n", static_cast<void*>(renderer));
  std::fflush(stdout);

  const std::uint64_t bytes = std::uint64_t{*width} * *height * 4;
  if (*width == 0 || *height == 0 || bytes > kMaxFrameBytes) return 0;
  auto* record = new (std::nothrow) VoutContext;
  if (!record) return 0;
  record->renderer = renderer;
  record->width = *width;
  record->height = *height;
  record->size = static_cast<unsigned>(bytes);
  record->buffer.reset(new (std::nothrow) std::uint8_t[record->size]);
  if (!record->buffer) {
    delete record;
    return 0;
  }
  VisibleSize(renderer, record);
  *opaque = record;

  // The GL context and shaders are set up at the first display, not here:
  // the engine proposes a format several times before frames flow (three
  // times for an ordinary H.264 file), and each context costs 40 to 100 ms
  // on a software renderer, time the first frames then lacked.
  std::memcpy(chroma, "RV32", 4);
  chroma[4] = '\0';
  pitches[0] = *width * 4;
  lines[0] = *height;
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
  renderer->SetFrameLayout({static_cast<int>(record->visibleWidth),
                            static_cast<int>(record->visibleHeight),
                            static_cast<int>(record->width)});
  renderer->DrawFrame(record->buffer.get());
}
