#pragma once
// Window timers by id: setting a running id restarts it with the new
// period, killing an absent id is harmless. Timeouts arrive on the owner's
// thread through the callback.
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace platform {

class WindowTimers {
 public:
  using Callback = std::function<void(int id)>;
  WindowTimers(QObject* owner, Callback onTimer);
  ~WindowTimers();
  WindowTimers(const WindowTimers&) = delete;
  WindowTimers& operator=(const WindowTimers&) = delete;

  void SetTimer(int id, int periodMs);
  void KillTimer(int id);
  bool IsRunning(int id) const;

 private:
  QObject* owner_;
  Callback onTimer_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
};

}  // namespace platform
