#pragma once
// Facts about the running process.
#include <string>

namespace platform {

// The folder of the running program with a trailing '/'; empty when
// unknown.
std::string ProgramFolder();

// The process id, which keeps names made by several processes apart.
unsigned long ProcessId();

}  // namespace platform
