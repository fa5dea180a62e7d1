#pragma once
// Ctrl-C (SIGINT) taken over for one scope: instead of ending the process
// it raises a flag the program polls, so a long job can be stopped
// cleanly. The previous handling comes back when the scope ends. Scopes
// nest on one thread: an inner scope still sees a Ctrl-C that came before
// it, inside the outer one.
#include <memory>

namespace platform {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // Ctrl-C came since the scope began.
  bool Requested() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> previous_;
};

}  // namespace platform
