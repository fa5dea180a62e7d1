/*
 * Manages one GLX context together with the X connection it lives on. Create takes the visual of
 * the given window, or a double-buffered one for a private window, then makes the context current;
 * the other methods work on the State it filled. Release undoes whatever part of State is set, so
 * Create uses it both to start afresh and to back out halfway.
 */
#include "render/glx_context.h"

// Kept apart from Qt code: X11 headers define macros that clash with Qt's.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct GlxContext::State {
  Display* display = nullptr;
  Window window = 0;
  // Tells a window made here, which Release destroys, from the caller's, which it leaves alone.
  bool ownsWindow = false;
  Colormap colormap = 0;
  GLXContext context = nullptr;
};

namespace {

// Finds the visual by its id, because the context has to match the visual the window already has.
// The caller frees the result with XFree.
XVisualInfo* WindowVisual(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  return XGetVisualInfo(display, VisualIDMask, &wanted, &count);
}

XVisualInfo* DoubleBufferedVisual(Display* display) {
  // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, the sizes are minimums, and None ends
  // the list.
  int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                      GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
  return glXChooseVisual(display, DefaultScreen(display), attributes);
}

// A hidden window to make a context current on when there is no video window.
Window CreatePrivateWindow(Display* display, XVisualInfo* visual, Colormap* colormap) {
  Window root = RootWindow(display, visual->screen);
  *colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  // A window whose visual differs from its parent's needs its own colormap and border pixel; the
  // inherited defaults would make XCreateWindow fail with BadMatch.
  XSetWindowAttributes attributes{};
  attributes.colormap = *colormap;
  attributes.border_pixel = 0;
  return XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                       CWColormap | CWBorderPixel, &attributes);
}

// GLX reports failures as X errors; without this handler Xlib would end the
// process on a bad window id.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

GlxContext::GlxContext() : state_(std::make_unique<State>()) {}

GlxContext::~GlxContext() { Release(); }

bool GlxContext::Create(unsigned long window) {
  Release();
  State& s = *state_;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return false;
  XSetErrorHandler(IgnoreXError);

  XVisualInfo* visual = nullptr;
  if (window) {
    visual = WindowVisual(s.display, window);
    s.window = window;
  } else {
    visual = DoubleBufferedVisual(s.display);
    if (visual) {
      s.window = CreatePrivateWindow(s.display, visual, &s.colormap);
      s.ownsWindow = true;
    }
  }
  if (!visual) {
    // Closes the connection opened above, so a failed Create leaves an empty State.
    Release();
    return false;
  }
  s.context = glXCreateContext(s.display, visual, nullptr, True);
  XFree(visual);
  if (!s.context || !glXMakeCurrent(s.display, s.window, s.context)) {
    Release();
    return false;
  }
  return true;
}

void GlxContext::Release() {
  State& s = *state_;
  if (!s.display) return;
  if (s.context) {
    // Unbound first, because GLX puts off destroying a context for as long as it is current. The
    // connection is closed last, since the calls before it still need it.
    glXMakeCurrent(s.display, None, nullptr);
    glXDestroyContext(s.display, s.context);
  }
  if (s.ownsWindow && s.window) XDestroyWindow(s.display, s.window);
  if (s.colormap) XFreeColormap(s.display, s.colormap);
  XCloseDisplay(s.display);
  *state_ = State{};
}

bool GlxContext::IsCreated() const { return state_->context != nullptr; }

void GlxContext::MakeCurrent() {
  State& s = *state_;
  // Skips the bind when this context is already current on the thread.
  if (s.context && glXGetCurrentContext() != s.context) glXMakeCurrent(s.display, s.window, s.context);
}

void GlxContext::SwapBuffers() {
  if (state_->context) glXSwapBuffers(state_->display, state_->window);
}

void GlxContext::DrawableSize(int* width, int* height) const {
  *width = *height = 0;
  // The private window counts as no window, so its 1x1 size is not reported.
  if (!state_->display || state_->ownsWindow || !state_->window) return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(state_->display, state_->window, &attributes)) return;
  *width = attributes.width;
  *height = attributes.height;
}

std::string ProbeGlVersion() {
  GlxContext context;
  if (!context.Create(0)) return {};
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // The driver's string is copied into the result before the context is destroyed on return.
  return version ? version : "";
}
