#include "platform/display_loss.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::mutex& CleanupLock() {
  static std::mutex lock;
  return lock;
}

std::vector<const std::function<void()>*>& Cleanups() {
  static std::vector<const std::function<void()>*> cleanups;
  return cleanups;
}

}  // namespace

[[noreturn]] void EndForLostDisplay(const char* reason) {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    // The first caller is ending the process.
    for (;;) ::pause();
  }
  std::fprintf(stderr, "%s: the display is gone (%s); ending.\n", program_invocation_short_name,
               reason);
  {
    // Held to the end: an owner going away meanwhile waits in its
    // destructor rather than pull its cleanup away.
    std::lock_guard guard(CleanupLock());
    for (const auto* cleanup : Cleanups()) (*cleanup)();
  }
  std::fflush(stderr);
  std::fflush(stdout);
  // No exit handlers: the engine's and the renderer's threads are still
  // running, and tearing the static objects down beneath them crashes.
  ::_exit(1);
}

DisplayLossCleanup::DisplayLossCleanup(std::function<void()> cleanup) : cleanup_(std::move(cleanup)) {
  std::lock_guard guard(CleanupLock());
  Cleanups().push_back(&cleanup_);
}

DisplayLossCleanup::~DisplayLossCleanup() {
  std::lock_guard guard(CleanupLock());
  auto& cleanups = Cleanups();
  for (auto it = cleanups.begin(); it != cleanups.end(); ++it) {
    if (*it == &cleanup_) {
      cleanups.erase(it);
      break;
    }
  }
}

}  // namespace platform
