/*
 * Checks repeating timers that are known by number and report to one callback. They fire only
 * while the event loop runs, so RunLoopFor turns it by hand for a given time.
 */
#include "platform/window_timers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

namespace {

void RunLoopFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(WindowTimers, FireByIdUntilKilled) {
  QObject owner;
  std::vector<int> fired;
  platform::WindowTimers timers(&owner, [&](int id) { fired.push_back(id); });
  timers.SetTimer(5, 10);
  EXPECT_TRUE(timers.IsRunning(5));
  RunLoopFor(100);
  // At 10 ms each, about ten firings fit into 100 ms; the low bound leaves room for a busy
  // machine.
  ASSERT_GE(fired.size(), 2u);
  for (int id : fired) EXPECT_EQ(id, 5);

  timers.KillTimer(5);
  EXPECT_FALSE(timers.IsRunning(5));
  fired.clear();
  RunLoopFor(50);
  EXPECT_TRUE(fired.empty());
}

TEST(WindowTimers, SettingARunningIdRestartsItWithTheNewPeriod) {
  QObject owner;
  int fired = 0;
  platform::WindowTimers timers(&owner, [&](int) { ++fired; });
  timers.SetTimer(1, 10);
  timers.SetTimer(1, 10000);  // one timer per id, now slow
  RunLoopFor(80);
  // The first period would have fired several times within 80 ms, so a zero shows that it was
  // replaced.
  EXPECT_EQ(fired, 0);
}

TEST(WindowTimers, KillingAnAbsentIdIsHarmless) {
  QObject owner;
  platform::WindowTimers timers(&owner, [](int) {});
  timers.KillTimer(3);
  EXPECT_FALSE(timers.IsRunning(3));
}

}  // namespace
