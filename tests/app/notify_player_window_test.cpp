// The player window's notification function: engine events become messages
// posted to the window, each naming the open it belongs to.
#include "app/notify_player_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <vector>

#include "platform/messages.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "player/player_notifications.h"
#include "render/video_control.h"

namespace {

// Stands in for the player window: messages posted to it arrive as Qt events, are dispatched to
// WindowProc and are kept in order of arrival, so the test can compare them with the notifications
// it made.
class Recorder : public QWidget, public platform::MessageTarget {
 public:
  struct Message {
    unsigned message;
    player::PlayerEvent event;
    platform::LParam lParam;
  };
  std::vector<Message> got;
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    // The WParam packs the event's kind and generation together; it is unpacked here so that the
    // checks can read them separately.
    got.push_back({m, player::UnpackPlayerEvent(w), l});
    return 0;
  }
  bool event(QEvent* e) override {
    // Events that are not window messages still go on to QWidget, which needs them for its
    // ordinary work.
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
};

TEST(NotifyPlayerWindow, PostsTheMatchingMessageToTheOwner) {
  Recorder window;
  CVideoControl surface(&window, render::SurfaceRole::kPlayerWindow);
  player::WindowPlayerHost host(&window, &surface);
  CMediaPlayer core(host, {"libvlc-not-installed.so.5"});
  NotifyPlayerWindow(nullptr, player::kNotifyStopped, 0, 0, 1);  // no core: nothing
  NotifyPlayerWindow(&core, player::kNotifyStopped, 0, 0, 3);
  NotifyPlayerWindow(&core, player::kNotifyPaused, 0, 0, 3);
  NotifyPlayerWindow(&core, player::kNotifyPlaying, 0, 90000, 3);
  NotifyPlayerWindow(&core, player::kNotifyPosition, 37, 0, 4);
  NotifyPlayerWindow(&core, 4242, 1, 2, 3);  // unknown kind: nothing
  // Posted messages wait in the event queue until processEvents runs; a direct send would have
  // filled the list already.
  EXPECT_TRUE(window.got.empty()) << "posted, not sent";
  QCoreApplication::processEvents();

  using namespace player;
  // Four of the six calls leave a message. The assertion stops the test before the indexing below
  // could run past the end.
  ASSERT_EQ(window.got.size(), 4u);
  EXPECT_EQ(window.got[0].message, UM_PLAYER_EVENT);
  EXPECT_EQ(window.got[0].event.kind, 1158);
  EXPECT_EQ(window.got[0].lParam, 1176);
  EXPECT_EQ(window.got[1].event.kind, 1159);
  EXPECT_EQ(window.got[1].lParam, 0);
  EXPECT_EQ(window.got[2].event.kind, 1160);
  EXPECT_EQ(window.got[2].lParam, 90000);
  EXPECT_EQ(window.got[3].message, UM_POSITION);
  EXPECT_EQ(window.got[3].lParam, 37);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window.got[i].event.generation, 3u);
  // The position was notified with 4 after three events with 3, so the generation must come from
  // each call's own argument.
  EXPECT_EQ(window.got[3].event.generation, 4u);
}

}  // namespace
