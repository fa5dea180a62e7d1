#pragma once
// Whether an output stream is a terminal a person watches.
#include <cstdio>

namespace platform {

bool IsTerminal(std::FILE* stream);

}  // namespace platform
