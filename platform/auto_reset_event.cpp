/*
 * A flag under a mutex, with a condition variable to wake waiters: the waiter that sees it set
 * clears it before unlocking, so several Set() calls before one Wait() count once.
 */
#include "platform/auto_reset_event.h"

#include <chrono>

namespace platform {

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  condition_.notify_one();
}

void AutoResetEvent::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool AutoResetEvent::Wait(int timeoutMs) {
  std::unique_lock lock(mutex_);
  auto isSet = [this] { return signalled_; };
  if (timeoutMs < 0) {
    condition_.wait(lock, isSet);
  } else if (!condition_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet)) {
    return false;
  }
  signalled_ = false;
  return true;
}

}  // namespace platform
