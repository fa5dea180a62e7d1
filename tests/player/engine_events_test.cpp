// The event callbacks and the player window's notification function, fed
// with engine events as the engine's threads deliver them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <vector>

#include "platform/messages.h"
#include "player/media_player.h"
#include "player/notify_player_window.h"
#include "player/player_messages.h"
#include "render/video_control.h"

namespace {

struct Call {
  int kind, a, b;
};
std::vector<Call> calls;
void Record(CMediaPlayer*, int kind, int a, std::int32_t b) { calls.push_back({kind, a, b}); }

libvlc_event_t Event(libvlc_event_e type) {
  libvlc_event_t event{};
  event.type = type;
  return event;
}

TEST(EngineEvents, BecomeNotificationsWithTheirKinds) {
  CMediaPlayer core({"libvlc-not-installed.so.5"});
  calls.clear();
  libvlc_event_t paused = Event(libvlc_MediaPlayerPaused);
  OnMediaPlayerEvent(&paused, &core);  // no notify installed: nothing
  EXPECT_TRUE(calls.empty());

  core.notify = Record;
  libvlc_event_t playing = Event(libvlc_MediaPlayerPlaying);
  libvlc_event_t ended = Event(libvlc_MediaPlayerEndReached);
  libvlc_event_t position = Event(libvlc_MediaPlayerPositionChanged);
  position.u.media_player_position_changed.new_position = 0.4999f;
  OnMediaPlayerEvent(&playing, &core);
  OnMediaPlayerEvent(&paused, &core);
  OnMediaPlayerEvent(&ended, &core);
  OnPositionEvent(&position, &core);
  OnMediaPlayerEvent(&playing, nullptr);  // no user data: nothing
  OnPositionEvent(&position, nullptr);

  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, player::kNotifyPlaying);
  EXPECT_EQ(calls[0].b, 0) << "no media player: duration 0";
  EXPECT_EQ(calls[1].kind, player::kNotifyPaused);
  EXPECT_EQ(calls[2].kind, player::kNotifyStopped);
  EXPECT_EQ(calls[3].kind, player::kNotifyPosition);
  EXPECT_EQ(calls[3].a, 49) << "position x 100, truncated";
}

class Recorder : public QWidget, public platform::MessageTarget {
 public:
  struct Message {
    unsigned message;
    platform::WParam wParam;
    platform::LParam lParam;
  };
  std::vector<Message> got;
  platform::LResult WindowProc(unsigned m, platform::WParam w, platform::LParam l) override {
    got.push_back({m, w, l});
    return 0;
  }
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
};

TEST(NotifyPlayerWindow, PostsTheMatchingMessageToTheSurfacesParent) {
  Recorder window;
  CVideoControl surface(&window);
  CMediaPlayer core({"libvlc-not-installed.so.5"});
  NotifyPlayerWindow(&core, player::kNotifyStopped, 0, 0);  // no video window yet: nothing
  core.videoWindow = &surface;
  NotifyPlayerWindow(&core, player::kNotifyStopped, 0, 0);
  NotifyPlayerWindow(&core, player::kNotifyPaused, 0, 0);
  NotifyPlayerWindow(&core, player::kNotifyPlaying, 0, 90000);
  NotifyPlayerWindow(&core, player::kNotifyPosition, 37, 0);
  NotifyPlayerWindow(&core, 4242, 1, 2);  // unknown kind: nothing
  EXPECT_TRUE(window.got.empty()) << "posted, not sent";
  QCoreApplication::processEvents();

  using namespace player;
  ASSERT_EQ(window.got.size(), 4u);
  EXPECT_EQ(window.got[0].message, UM_PLAYER_EVENT);
  EXPECT_EQ(window.got[0].wParam, 1158u);
  EXPECT_EQ(window.got[0].lParam, 1176);
  EXPECT_EQ(window.got[1].wParam, 1159u);
  EXPECT_EQ(window.got[1].lParam, 0);
  EXPECT_EQ(window.got[2].wParam, 1160u);
  EXPECT_EQ(window.got[2].lParam, 90000);
  EXPECT_EQ(window.got[3].message, UM_POSITION);
  EXPECT_EQ(window.got[3].lParam, 37);
}

TEST(NotifyPlayerWindow, StillImageTestLooksAtTheLastFourCharacters) {
  const std::pair<const char*, bool> cases[] = {
      {"/a/PHOTO.JPG", true}, {"/a/b.bmp", true},       {"/a/b.Bmp", true},
      {"/a/photo.jpeg", false}, {"/a/b.png", false},    {"/a/b.mp4", false},
      {"jpg", false},          {".jpg", true},          {"", false},
  };
  for (auto [path, still] : cases) EXPECT_EQ(IsStillImagePath(path), still) << path;
}

}  // namespace
