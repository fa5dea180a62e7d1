#include "platform/process.h"

#include <unistd.h>

#include <climits>

namespace platform {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

}  // namespace platform
