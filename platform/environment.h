#pragma once
// The process environment, where this system's settings live (the
// calibration key, the upload page addresses).
#include <optional>
#include <string>

namespace platform {

// The value of the variable name; empty when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace platform
