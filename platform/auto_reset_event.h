#pragma once
// An event that releases one waiter per Set() and then resets itself.
#include <condition_variable>
#include <mutex>

namespace platform {

class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initiallySet = false) : signalled_(initiallySet) {}
  void Set();
  void Reset();
  // Waits until set (consuming the signal) or timeoutMs passes; a negative
  // timeout waits forever. True when the event was set.
  bool Wait(int timeoutMs = -1);

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool signalled_;
};

}  // namespace platform
