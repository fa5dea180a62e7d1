#pragma once

namespace platform {

// The diagnostics the programs print on standard output ("in vout_format",
// "could not find camera type", ...): formatted as printf does and flushed
// at once, so a trace is on the stream before whatever comes next goes wrong.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
