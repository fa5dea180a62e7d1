/*
 * Counts a null stream as no terminal and otherwise asks isatty about its descriptor.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

}  // namespace platform
