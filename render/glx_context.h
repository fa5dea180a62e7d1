#pragma once
// An OpenGL context on an X11 window, made current on the calling thread.
// Each context opens its own X connection, so the thread that draws (the
// media engine's video-output thread, or the window thread for stills)
// never shares Xlib state with Qt's connection.
#include <memory>
#include <string>

class GlxContext {
 public:
  GlxContext();
  ~GlxContext();
  GlxContext(const GlxContext&) = delete;
  GlxContext& operator=(const GlxContext&) = delete;

  // Creates a context for window (an X11 window id) with the window's own
  // visual and makes it current. Window 0 makes a context on a private,
  // never mapped 1x1 window: enough to ask the driver what it offers.
  // False when no context could be made (no X server, no GLX).
  bool Create(unsigned long window);
  // Unbinds and destroys the context and closes the connection.
  void Release();
  bool IsCreated() const;

  // Makes the context current on the calling thread again (another
  // renderer's context may have been current there since).
  void MakeCurrent();
  void SwapBuffers();
  // The window's current size in pixels; 0x0 without a window.
  void DrawableSize(int* width, int* height) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// GL_VERSION of a context on a private window, "" when none can be made.
std::string ProbeGlVersion();
