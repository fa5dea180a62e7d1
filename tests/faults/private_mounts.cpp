/*
 * Gives the process its own mount namespace during static initialization, then covers paths inside
 * it with a tmpfs or /dev/null. Both mounting functions first check the stored outcome of that
 * setup, so after a failure they mount nothing. The library lookup is independent and parses
 * ldconfig's output.
 */
#include "faults/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace testing_support {
namespace {

std::string SystemReason(const std::string& step) {
  // Read errno before another system call can replace it.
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
  // Only the exact text "ro" becomes a mount flag; "size=64k" goes to tmpfs as its data string.
  if (options == "ro") {
    flags = MS_RDONLY;
    data.clear();
  }
  if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, data.empty() ? nullptr : data.c_str()) != 0)
    return SystemReason("mounting a tmpfs on " + folder);
  return std::string();
}

std::string HideBehindEmptyFile(const std::string& path) {
  if (!gPrivateMountProblem.empty()) return "no private mount namespace: " + gPrivateMountProblem;
  // A bind mount needs path to exist already.
  if (::mount("/dev/null", path.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return SystemReason("hiding " + path);
  return std::string();
}

std::string InstalledLibraryPath(const std::string& soname) {
  std::FILE* cache = ::popen("ldconfig -p", "r");
  if (cache == nullptr) return std::string();
  // Lines read "\tlibvlc.so.5 (libc6,x86-64) => /usr/lib/x86_64-linux-gnu/libvlc.so.5".
  std::string found;
  char line[4096];
  // Reading on after a match lets ldconfig finish writing before pclose; the first match is kept.
  while (std::fgets(line, sizeof line, cache) != nullptr) {
    std::string text(line);
    const std::size_t name = text.find_first_not_of(" \t");
    const std::size_t arrow = text.find(" => ");
    // The added space forces a whole-name match: "libvlc.so.5" compares 12 characters, so
    // "libvlc.so.50" fails on the last.
    if (found.empty() && name != std::string::npos && arrow != std::string::npos &&
        text.compare(name, soname.size() + 1, soname + " ") == 0) {
      found = text.substr(arrow + 4);
      while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) found.pop_back();
    }
  }
  ::pclose(cache);
  return found;
}

}  // namespace testing_support
