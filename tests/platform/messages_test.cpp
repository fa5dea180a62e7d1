/*
 * Checks window messages carried over Qt's event loop. A posted message waits until processEvents
 * runs; event() then offers it to DispatchWindowMessage, which leads to WindowProc. A send on the
 * target's own thread is answered without the loop, while one from another thread blocks until the
 * loop has handled it.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>
#include <vector>

namespace {

struct Received {
  unsigned message;
  platform::WParam wParam;
  platform::LParam lParam;
  QThread* thread;
};

class RecordingWindow : public QObject, public platform::MessageTarget {
 public:
  std::vector<Received> received;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override {
    received.push_back({message, wParam, lParam, QThread::currentThread()});
    // Built from both numbers, so a sender can tell that its own answer came back: message 1180
    // with lParam 5 gives 1185.
    return static_cast<platform::LResult>(message) + lParam;
  }
  bool event(QEvent* e) override {
    // Events that are not window messages must still reach QObject, which handles deferred
    // deletion and calls across threads there.
    return platform::DispatchWindowMessage(*this, e) || QObject::event(e);
  }
};

TEST(Messages, PostIsDeliveredLaterInOrderWithItsNumbers) {
  RecordingWindow window;
  ASSERT_TRUE(platform::PostWindowMessage(&window, 1162, 1158, 1175));
  ASSERT_TRUE(platform::PostWindowMessage(&window, 1134, 0, 4200));
  EXPECT_TRUE(window.received.empty());  // nothing before the loop runs
  QCoreApplication::processEvents();
  ASSERT_EQ(window.received.size(), 2u);
  EXPECT_EQ(window.received[0].message, 1162u);
  EXPECT_EQ(window.received[0].wParam, 1158u);
  EXPECT_EQ(window.received[0].lParam, 1175);
  EXPECT_EQ(window.received[1].message, 1134u);
  EXPECT_EQ(window.received[1].lParam, 4200);
}

TEST(Messages, SendOnTheSameThreadIsDirectAndReturnsTheResult) {
  RecordingWindow window;
  EXPECT_EQ(platform::SendWindowMessage(&window, 1180, 0, 5), 1185);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].thread, QThread::currentThread());
}

TEST(Messages, SendFromAnotherThreadBlocksUntilHandledOnTheTargetThread) {
  RecordingWindow window;
  platform::LResult result = 0;
  // The message is handled on this thread, so "received" is never touched by two threads at once.
  // "result" is written by the sender and may be read only after the join.
  std::thread sender([&] { result = platform::SendWindowMessage(&window, 1162, 1158, 0); });
  // The sender waits until this thread's loop handles the message.
  while (window.received.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(result, 1162);
  EXPECT_EQ(window.received[0].thread, QThread::currentThread());
}

TEST(Messages, NoTargetIsHarmless) {
  EXPECT_FALSE(platform::PostWindowMessage(nullptr, 1129, 0, 0));
  EXPECT_EQ(platform::SendWindowMessage(nullptr, 1129, 0, 0), 0);
}

TEST(Messages, PendingPostsToADestroyedTargetAreDropped) {
  auto* window = new RecordingWindow;
  platform::PostWindowMessage(window, 1129, 0, 0);
  // Destroying a QObject also removes the events still posted to it, so the loop finds nothing to
  // deliver.
  delete window;
  QCoreApplication::processEvents();  // must not touch the deleted object
  SUCCEED();
}

struct Pair {
  int a, b;
};
// Ties the number 1181 to the payload type Pair, and serves as a plain number in the case label
// below.
constexpr platform::PointerMessage<Pair> kPairMessage{1181};

// Unpacks the payload of kPairMessage while the send lasts.
class PairWindow : public QObject, public platform::MessageTarget {
 public:
  Pair seen{0, 0};
  platform::LResult WindowProc(unsigned message, platform::WParam, platform::LParam lParam) override {
    switch (message) {
      case kPairMessage:
        // Copies the payload instead of keeping the pointer, which is of no use once the send has
        // returned.
        if (const Pair* pair = kPairMessage.Unpack(lParam)) seen = *pair;
        return 1;
      default:
        return 0;
    }
  }
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QObject::event(e);
  }
};

TEST(Messages, PointerMessagesCarryTheirPayloadThroughASend) {
  PairWindow window;
  // The Pair is a temporary that lives to the end of this expression, which is long enough because
  // a send returns only after handling.
  EXPECT_EQ(platform::SendWindowMessage(&window, kPairMessage, Pair{3, -4}), 1);
  EXPECT_EQ(window.seen.a, 3);
  EXPECT_EQ(window.seen.b, -4);
  // Its number is the message's, and a null lParam unpacks to null.
  EXPECT_EQ(platform::SendWindowMessage(&window, 1181, 0, 0), 1);
  // The result 1 shows that the case was taken, yet the null payload left the earlier value alone.
  EXPECT_EQ(window.seen.a, 3);
}

}  // namespace
