/*
 * Checks an event that a single wait uses up, a millisecond counter, and a conversion to UTF-8 in
 * the caller's buffer. The conversion is all or nothing: text that does not fit together with its
 * terminator gives null, as does text with a lone surrogate or a NUL inside.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/auto_reset_event.h"
#include "platform/text_encoding.h"
#include "platform/tick_count.h"

namespace {

TEST(AutoResetEvent, OneSetReleasesOneWaitThenResets) {
  platform::AutoResetEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();  // a second set while set is not counted
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(20));
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
  platform::AutoResetEvent event;
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(5000); });
  // It does not matter which thread gets there first, since the event stays set until a wait takes
  // it. The 5000 ms only bound a failing run.
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST(AutoResetEvent, InitiallySetAndReset) {
  platform::AutoResetEvent set(true);
  EXPECT_TRUE(set.Wait(0));
  platform::AutoResetEvent reset(true);
  reset.Reset();
  EXPECT_FALSE(reset.Wait(0));
}

TEST(TickCount, AdvancesInMilliseconds) {
  std::uint32_t before = platform::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unsigned subtraction stays right across a wrap: 5 - 0xFFFFFFF0 gives 21.
  std::uint32_t elapsed = platform::TickCount() - before;  // wraps like the system counter
  EXPECT_GE(elapsed, 29u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(TextEncoding, Utf8FitsOrYieldsNull) {
  char buffer[8];
  EXPECT_STREQ(platform::ToUtf8("abc", buffer, sizeof buffer), "abc");
  EXPECT_STREQ(platform::ToUtf8(QString::fromUtf8("é文"), buffer, sizeof buffer), "é文");
  EXPECT_STREQ(platform::ToUtf8("1234567", buffer, 8), "1234567") << "7 bytes + NUL fit";
  EXPECT_EQ(platform::ToUtf8("12345678", buffer, 8), nullptr) << "one byte too long";
  // The text takes 2 + 3 = 5 bytes and the terminator a sixth, one more than the 5 allowed.
  EXPECT_EQ(platform::ToUtf8(QString::fromUtf8("ab文"), buffer, 5), nullptr)
      << "a multi-byte character is never cut";
  QString lone;
  lone.append(QChar(0xD800));
  EXPECT_EQ(platform::ToUtf8(lone, buffer, sizeof buffer), nullptr) << "unpaired surrogate";
  EXPECT_EQ(platform::ToUtf8(QString("a") + QChar(0) + "b", buffer, sizeof buffer), nullptr)
      << "embedded NUL would shorten the path";
}

}  // namespace
