#pragma once
// The signals that ask a program to end (Ctrl-C's SIGINT, a kill's or a
// shutdown's SIGTERM, a closed terminal's or a logout's SIGHUP) taken over
// for one scope: instead of ending the process each raises a flag the
// program polls, so a long job can be stopped cleanly and leaves nothing
// half-written. The previous handling comes back when the scope ends; a
// SIGHUP that is ignored (nohup) stays ignored.
// Scopes nest on one thread: an inner scope still sees a signal that came
// before it, inside the outer one.
#include <memory>

namespace platform {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // One of the signals came since the scope began.
  bool Requested() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> previous_;
};

}  // namespace platform
