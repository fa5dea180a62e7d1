#pragma once
// The media engine's video callbacks: the engine decodes each frame
// straight into one buffer, and the display callback has the renderer draw
// it. Frames come as planar 4:2:0 where the engine decodes them so (the
// renderer converts them to RGB while drawing), else as RV32, which the
// engine converts to. All five run on the engine's video-output thread,
// which owns the renderer's GL context while a video plays.
#include <cstdint>
#include <memory>

#include "render/opengl_render.h"

struct VoutContext {
  COpenglRender* renderer = nullptr;
  // The size the format callback answered, which the engine delivers every
  // frame at (the picture's own size when known).
  unsigned width = 0;
  unsigned height = 0;
  // Pixels, row pitches and where each plane starts in the buffer (one
  // plane for RV32; Y', Cb, Cr for planar frames, whatever their order in
  // the engine's chroma).
  FrameLayout layout;
  std::size_t engineOffsets[3] = {};
  std::size_t pictureOffsets[3] = {};
  std::uint64_t size = 0;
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
