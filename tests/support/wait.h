#pragma once
// Runs the event loop until a condition holds or a time limit passes. The
// limit is generous: CI runs the GUI tests in parallel on two cores.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testing_support {

template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace testing_support
