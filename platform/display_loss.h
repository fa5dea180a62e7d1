#pragma once
// How a windowed process ends when its display goes away. Left to itself,
// each X connection that notices (the toolkit's on the main thread, an
// OpenGL context's on a render thread) calls exit(), and two exits at once,
// with the media engine's threads still decoding into the renderer, crash
// while the static objects are torn down. Instead, the first to notice runs
// the cleanups registered here (a conversion in progress is stopped and its
// partial output removed), says so on standard error and ends the process
// at once with status 1; any later caller waits for that end.
#include <functional>

namespace platform {

// Never returns. reason says which connection noticed.
[[noreturn]] void EndForLostDisplay(const char* reason);

// A cleanup run by EndForLostDisplay while it is registered: the object's
// lifetime. It runs on whichever thread noticed the loss and must not need
// the display.
class DisplayLossCleanup {
 public:
  explicit DisplayLossCleanup(std::function<void()> cleanup);
  ~DisplayLossCleanup();
  DisplayLossCleanup(const DisplayLossCleanup&) = delete;
  DisplayLossCleanup& operator=(const DisplayLossCleanup&) = delete;

 private:
  std::function<void()> cleanup_;
};

}  // namespace platform
