#include "platform/interrupt_scope.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Lock-free, so the handler may touch it.
std::atomic<bool> interruptRequested{false};
int openScopes = 0;  // the thread that opens scopes is the only one to count them
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { interruptRequested.store(true); }

}  // namespace

struct InterruptScope::Saved {
  struct sigaction action {};
  bool installed = false;
};

InterruptScope::InterruptScope() : previous_(std::make_unique<Saved>()) {
  if (openScopes++ == 0) interruptRequested.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  previous_->installed = sigaction(SIGINT, &action, &previous_->action) == 0;
}

InterruptScope::~InterruptScope() {
  --openScopes;
  if (previous_->installed) sigaction(SIGINT, &previous_->action, nullptr);
}

bool InterruptScope::Requested() const { return interruptRequested.load(); }

}  // namespace platform
