#pragma once
// The media engine's video callbacks: the engine decodes each frame as
// RV32 straight into one buffer, and the display callback has the renderer
// draw it. All five run on the engine's video-output thread, which owns the
// renderer's GL context while a video plays.
#include <cstdint>
#include <memory>

class COpenglRender;

struct VoutContext {
  COpenglRender* renderer = nullptr;
  // The size the format callback answered, which the engine delivers every
  // frame at (the picture's own size when known): the whole buffer is the
  // texture.
  unsigned width = 0;
  unsigned height = 0;
  unsigned size = 0;    // width x height x 4
  std::unique_ptr<std::uint8_t[]> buffer;
  // Set once the first display has tried to set up the GL context and
  // shaders, so a failure is not retried on every frame.
  bool shadersTried = false;
};

unsigned VoutFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                    unsigned* pitches, unsigned* lines);
void VoutCleanup(void* opaque);
void* VoutLock(void* opaque, void** planes);
void VoutUnlock(void* opaque, void* picture, void* const* planes);
void VoutDisplay(void* opaque, void* picture);
