#include "faults/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <system_error>

namespace testing_support {
namespace {

std::string SystemReason(const std::string& step) {
  return step + ": " + std::generic_category().message(errno);
}

std::string MakePrivateMounts() {
  if (::unshare(CLONE_NEWNS) != 0) return SystemReason("unshare(CLONE_NEWNS)");
  // Mounts made here must not reach the parent namespace through shared
  // propagation.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return SystemReason("making / private");
  return std::string();
}

const std::string gPrivateMountProblem = MakePrivateMounts();

}  // namespace

const std::string& PrivateMountProblem() { return gPrivateMountProblem; }

std::string MountTmpfs(const std::string& folder, const std::string& options) {
  if (!gPrivateMountProblem.empty()) return "no private mount namespace: " + gPrivateMountProblem;
  unsigned long flags = 0;
  std::string data = options;
  if (options == "ro") {
    flags = MS_RDONLY;
    data.clear();
  }
  if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, data.empty() ? nullptr : data.c_str()) != 0)
    return SystemReason("mounting a tmpfs on " + folder);
  return std::string();
}

}  // namespace testing_support
