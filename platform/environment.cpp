/*
 * Copies the value out of getenv's storage; a variable set to nothing gives an empty string, not
 * nullopt.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace platform
