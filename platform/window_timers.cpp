/*
 * Keeps one QTimer per id, made by the first SetTimer for that id and reused afterwards; KillTimer
 * stops a timer but leaves it in the map.
 */
#include "platform/window_timers.h"

namespace platform {

WindowTimers::WindowTimers(QObject* owner, Callback onTimer)
    : owner_(owner), onTimer_(std::move(onTimer)) {}

WindowTimers::~WindowTimers() = default;

void WindowTimers::SetTimer(int id, int periodMs) {
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // With owner_ as context, the connection ends when the owner is destroyed. The lambda uses
    // this object, which owns the timer.
    QObject::connect(timer.get(), &QTimer::timeout, owner_, [this, id] { onTimer_(id); });
  }
  timer->start(periodMs);
}

void WindowTimers::KillTimer(int id) {
  auto found = timers_.find(id);
  if (found != timers_.end()) found->second->stop();
}

bool WindowTimers::IsRunning(int id) const {
  auto found = timers_.find(id);
  return found != timers_.end() && found->second->isActive();
}

}  // namespace platform
