#include "platform/interrupt_scope.h"

#include <signal.h>

#include <array>
#include <atomic>

namespace platform {
namespace {

// Each asks the program to end; a job stops for any of them as for Ctrl-C.
constexpr std::array<int, 3> kEndingSignals{SIGINT, SIGTERM, SIGHUP};

// Lock-free, so the handler may touch it.
std::atomic<bool> interruptRequested{false};
int openScopes = 0;  // the thread that opens scopes is the only one to count them
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { interruptRequested.store(true); }

}  // namespace

struct InterruptScope::Saved {
  std::array<struct sigaction, kEndingSignals.size()> actions{};
  std::array<bool, kEndingSignals.size()> installed{};
};

InterruptScope::InterruptScope() : previous_(std::make_unique<Saved>()) {
  if (openScopes++ == 0) interruptRequested.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction& saved = previous_->actions[i];
    if (sigaction(kEndingSignals[i], nullptr, &saved) != 0) continue;
    // A program started with nohup was told to outlive its terminal.
    if (kEndingSignals[i] == SIGHUP && saved.sa_handler == SIG_IGN) continue;
    previous_->installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

InterruptScope::~InterruptScope() {
  --openScopes;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (previous_->installed[i]) sigaction(kEndingSignals[i], &previous_->actions[i], nullptr);
}

bool InterruptScope::Requested() const { return interruptRequested.load(); }

}  // namespace platform
