/*
 * Passes the variable arguments to vfprintf on standard output, then flushes that stream.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

void Trace(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  std::fflush(stdout);
}

}  // namespace platform
