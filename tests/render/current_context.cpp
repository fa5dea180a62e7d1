/*
 * Hands GLX's context handle back as an untyped pointer, so callers need no GLX types.
 */
#include "tests/render/current_context.h"

#include <GL/glx.h>

const void* CurrentGlContext() { return glXGetCurrentContext(); }
