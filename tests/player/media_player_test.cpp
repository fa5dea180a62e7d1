// The player core against the real media engine, on the flat path (the
// engine drawing into the video surface), under a real X server.
#include "player/media_player.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <clocale>
#include <string>
#include <mutex>
#include <vector>

#include "platform/dialog_service.h"
#include "platform/messages.h"
#include "player/player_host.h"
#include "player/player_notifications.h"
#include "render/video_control.h"
#include "support/scoped_env.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
// Built from kMedia, which must stay above it: globals of one file are initialised in the order of
// their definition.
const QString kPano = kMedia + "/pano_640x320.mp4";  // 3 s with audio

struct Notification {
  int kind, a, b;
};

// notify carries no user data: one recorder for the process, read on the
// test thread, written on the engine's threads.
std::mutex recordedLock;
std::vector<Notification> recorded;

// Runs on whichever thread raises the event, so it only appends under the lock and leaves all
// checks to the test thread.
void Record(CMediaPlayer*, int kind, int a, std::int32_t b, std::uint32_t) {
  std::lock_guard lock(recordedLock);
  recorded.push_back({kind, a, b});
}

// Returns a copy, so callers can loop over it without holding the lock while the engine's threads
// go on appending.
std::vector<Notification> Recorded() {
  std::lock_guard lock(recordedLock);
  return recorded;
}

// True once the kind has arrived at any time since SetUp cleared the record, not only as the
// latest. Waiting for a second notification of the same kind this way would return at once.
bool HasKind(int kind) {
  for (const Notification& n : Recorded())
    if (n.kind == kind) return true;
  return false;
}

// The owner window: records the messages the core sends it.
class OwnerWindow : public QWidget, public platform::MessageTarget {
 public:
  std::vector<std::pair<unsigned, platform::WParam>> messages;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam) override {
    messages.emplace_back(message, wParam);
    return 0;
  }
  // The platform's messages travel as Qt events: they are offered to WindowProc first, and what is
  // not one of them goes on to QWidget.
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
};

// The flat path: a machine whose OpenGL is older than 2.0.
class PlayerCore : public testing::Test {
 protected:
  // Must stay the first member: members are constructed in order, and the variable has to be set
  // before the core probes the OpenGL version.
  testing_support::ScopedEnv noOpenGl2{testing_support::kMesaVersionOverride, "1.4"};
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    owner.resize(640, 360);
    surface.setGeometry(0, 0, 640, 320);
    owner.show();
    core.SetNotify(Record);
    // The record is shared by the process, so what an earlier test left must go, or HasKind would
    // answer from it.
    std::lock_guard lock(recordedLock);
    recorded.clear();
  }

  // The order matters for destruction, which runs backwards: the core goes first, while its host
  // and surface still exist. The surface goes before its parent, which would otherwise try to
  // delete a member as its child.
  platform::ScriptedDialogs dialogs;
  OwnerWindow owner;
  CVideoControl surface{&owner, render::SurfaceRole::kPlayerWindow};
  player::WindowPlayerHost host{&owner, &surface};
  CMediaPlayer core{host};
};

TEST_F(PlayerCore, ResolvesTheEngineAndProbesTheOpenGlVersion) {
  EXPECT_NE(core.Entries().libvlc_new, nullptr);
  EXPECT_NE(core.Entries().libvlc_media_player_set_xwindow, nullptr);
  EXPECT_NE(core.Entries().libvlc_audio_set_mute, nullptr);
  EXPECT_TRUE(core.Conversion().CanConvert()) << "libconvert.so beside the program";
  EXPECT_EQ(core.GlMajor(), 1) << "as the driver reports it";
  EXPECT_EQ(core.State(), Idle);
  EXPECT_EQ(core.Renderer(), nullptr) << "the probe's renderer is gone";
}

// Walks one core through Opened, Playing, Paused and Stopped. The stages build on each other, and
// each wait lets the engine catch up before the next call.
TEST_F(PlayerCore, PlaysAVideoFlatThroughItsWholeLife) {
  ASSERT_TRUE(core.OpenForPlayback(kPano, false));
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_EQ(dialogs.messageBoxes[0].text,
            "The driver of Video Card does not support OpenGL2.0. Do you want to play as "
            "non-panoramic video?");
  EXPECT_EQ(dialogs.messageBoxes[0].buttons, platform::MessageBoxButtons::OkCancel);
  EXPECT_EQ(core.State(), Opened);

  // The volume scale of the player is 0..100, the engine's 0..125.
  for (auto [value, engineValue] : {std::pair{100, 125}, {1, 1}, {80, 100}, {0, 0}}) {
    // The engine's value is 1.25 times the player's, in whole numbers: 80 gives 100, and 1 gives
    // 1.25, read back as 1.
    core.SetVolume(value);
    EXPECT_EQ(libvlc_audio_get_volume(core.EngineMediaPlayer()), engineValue) << value;
  }
  core.SetVolume(100);

  core.Play();
  // The core's own state changes within the call; the engine reports playing later, from its own
  // thread, which is why the next line waits.
  EXPECT_EQ(core.State(), Playing);
  ASSERT_TRUE(WaitUntil([] { return HasKind(player::kNotifyPlaying); }));
  for (const Notification& n : Recorded()) {
    if (n.kind == player::kNotifyPlaying) {
      EXPECT_NEAR(n.b, 3000, 100) << "duration in ms";
    }
  }
  ASSERT_TRUE(WaitUntil([] { return HasKind(player::kNotifyPosition); }));
  EXPECT_TRUE(core.IsPlaying());
  EXPECT_NEAR(static_cast<double>(core.GetDuration()), 3000.0, 100.0);

  core.Pause();
  EXPECT_EQ(core.State(), Paused);
  ASSERT_TRUE(WaitUntil([] { return HasKind(player::kNotifyPaused); }));
  // A second pause lets the engine toggle back to playing; the state stays.
  core.Pause();
  // State() and IsPlaying() part here: the first stays at Paused while the second reports that the
  // engine runs again. Code that needs to know whether media is moving cannot rely on State()
  // alone.
  EXPECT_EQ(core.State(), Paused);
  ASSERT_TRUE(WaitUntil([&] { return core.IsPlaying(); }));

  // The clip lasts 3 seconds and has to run to its end, so the wait is given 15.
  ASSERT_TRUE(WaitUntil([] { return HasKind(player::kNotifyStopped); }, 15000))
      << "end of media reaches notify";
  std::vector<Notification> all = Recorded();
  // Starting at -1 lets a first position of 0 pass. Equal neighbours are allowed too, as several
  // events can fall within one percent.
  int lastPosition = -1;
  for (const Notification& n : all)
    if (n.kind == player::kNotifyPosition) {
      EXPECT_GE(n.a, lastPosition) << "positions move forward";
      EXPECT_LE(n.a, 100);
      lastPosition = n.a;
    }
  EXPECT_GT(lastPosition, 50);

  core.Stop();
  EXPECT_EQ(core.State(), Stopped);
  EXPECT_EQ(core.EngineMediaPlayer(), nullptr);
  core.Play();  // nothing without a new open
  EXPECT_EQ(core.State(), Stopped);
  EXPECT_EQ(core.EngineMediaPlayer(), nullptr);
  EXPECT_FALSE(core.IsPlaying());
  EXPECT_EQ(core.GetDuration(), 0);
}

TEST_F(PlayerCore, SeeksByPercent) {
  ASSERT_TRUE(core.OpenForPlayback(kPano, false));
  core.Play();
  // The seek is made only once the engine reports playing, so that it acts on running media.
  ASSERT_TRUE(WaitUntil([] { return HasKind(player::kNotifyPlaying); }));
  core.SetPosition(50);
  ASSERT_TRUE(WaitUntil([&] { return libvlc_media_player_get_position(core.EngineMediaPlayer()) >= 0.5f; }));
  // Half of 3000 ms is 1500; the limit leaves 100 ms of slack.
  EXPECT_GE(libvlc_media_player_get_time(core.EngineMediaPlayer()), 1400);
}

TEST_F(PlayerCore, CancelledQuestionFailsTheOpenAndKeepsTheState) {
  // Scripts the answer to the question that the open asks. The fixture otherwise scripts none, and
  // the opens of the other tests then go ahead as with OK.
  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};
  EXPECT_FALSE(core.OpenForPlayback(kPano, false));
  EXPECT_EQ(core.State(), Idle);
  core.Play();
  EXPECT_EQ(core.State(), Idle);
}

TEST_F(PlayerCore, OpeningWhilePlayingFirstAsksTheOwnerToStopSynchronously) {
  ASSERT_TRUE(core.OpenForPlayback(kPano, false));
  core.Play();
  EXPECT_TRUE(owner.messages.empty());
  // No event loop runs between this call and the count below, so a posted message would still be
  // missing there.
  ASSERT_TRUE(core.OpenForPlayback(kMedia + "/plain_320x180.mp4", false));
  // Delivered during the call, not posted for later.
  ASSERT_EQ(owner.messages.size(), 1u);
  EXPECT_EQ(owner.messages[0].first, player::UM_PLAYER_EVENT);
  EXPECT_EQ(player::UnpackPlayerEvent(owner.messages[0].second).kind, player::kNotifyStopped);
  // The owner here only records the request and stops nothing, so the core gets from Playing to
  // Opened by itself.
  EXPECT_EQ(core.State(), Opened);
}

TEST_F(PlayerCore, PathsThatDoNotFitTheEngineBufferFailCleanly) {
  // 4823 bytes and the terminator fit; one byte more does not.
  QString fits = "/" + QString(4822, u'a');
  // All characters are ASCII, one byte each: 1 + 4822 is 4823, and the "b" makes 4824 before the
  // terminator.
  QString tooLong = fits + "b";
  ASSERT_EQ(fits.toUtf8().size(), 4823);
  EXPECT_TRUE(core.OpenForPlayback(fits, false)) << "the engine accepts any path at open";
  EXPECT_FALSE(core.OpenForPlayback(tooLong, false));
  QString invalid = "/x";
  invalid.append(QChar(0xDC00));  // unpaired surrogate: no UTF-8 form
  EXPECT_FALSE(core.OpenForPlayback(invalid, false));
}

TEST_F(PlayerCore, StillImageWithoutOpenGlIsShownFlatAfterTheQuestion) {
  // Capturing must begin before the open, which prints the line, and ends with the call that
  // fetches the text.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(core.OpenForPlayback(kMedia + "/pano_800x400.jpg", true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open a jpg file\n");
  EXPECT_TRUE(core.IsStill());
  EXPECT_EQ(core.StillFallback().size(), QSize(800, 400));
  EXPECT_EQ(core.State(), Idle) << "a still image leaves the state alone";

  // Drawn flat, stretched over the surface: its centre is the image's.
  core.RenderTick();
  QImage shown = surface.grab().toImage();
  EXPECT_EQ(shown.size(), surface.size());
  // The 800 x 400 image and the 640 x 320 surface are both 2:1, so pixel (400, 200) lands on (320,
  // 160), the surface's centre. The tolerance of 24 levels leaves room for blending of
  // neighbouring pixels by the scaling.
  QColor expected = core.StillFallback().pixelColor(400, 200);
  QColor seen = shown.pixelColor(shown.width() / 2, shown.height() / 2);
  EXPECT_NEAR(seen.red(), expected.red(), 24);
  EXPECT_NEAR(seen.green(), expected.green(), 24);
  EXPECT_NEAR(seen.blue(), expected.blue(), 24);

  CMediaPlayer unreadable(host);
  EXPECT_TRUE(unreadable.OpenForPlayback(kMedia + "/missing.jpg", true))
      << "confirmed with OK, the open succeeds even when the image cannot be read";
  EXPECT_TRUE(unreadable.StillFallback().isNull());

  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};
  CMediaPlayer cancelled(host);
  EXPECT_FALSE(cancelled.OpenForPlayback(kMedia + "/pano_800x400.jpg", true));
}

TEST_F(PlayerCore, ReleaseEngineTwiceIsHarmless) {
  ASSERT_TRUE(core.OpenForPlayback(kPano, false));
  core.Play();
  // Released straight from playing, without a Stop() first: the call itself has to drop the media
  // player and the instance and return the state to Idle.
  core.ReleaseEngine();
  EXPECT_EQ(core.State(), Idle);
  EXPECT_EQ(core.EngineMediaPlayer(), nullptr);
  EXPECT_FALSE(core.HasEngineInstance());
  EXPECT_FALSE(core.HasLensMaps());
  core.ReleaseEngine();
  EXPECT_FALSE(core.HasLensMaps());
  // The instance is made again on the next open.
  EXPECT_TRUE(core.OpenForPlayback(kPano, false));
}

// With no entry resolved, each call has to notice the null function pointers and return before
// using one.
TEST(PlayerCoreWithoutEngine, ConstructsAndEveryOperationFailsQuietly) {
  testing_support::ScopedEnv noOpenGl2{testing_support::kMesaVersionOverride, "1.4"};
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);
  QWidget owner;
  CVideoControl surface(&owner, render::SurfaceRole::kPlayerWindow);
  player::WindowPlayerHost host(&owner, &surface);
  CMediaPlayer core(host, {"libvlc-not-installed.so.5"});
  EXPECT_EQ(core.Entries().libvlc_new, nullptr);
  EXPECT_EQ(core.Entries().libvlc_media_player_play, nullptr);

  EXPECT_FALSE(core.OpenForPlayback(kPano, false));
  EXPECT_EQ(core.State(), Idle);
  EXPECT_TRUE(dialogs.messageBoxes.empty()) << "nothing to ask without an engine";
  core.Play();
  core.Pause();
  core.SetVolume(50);
  core.SetPosition(50);
  core.Stop();
  EXPECT_FALSE(core.IsPlaying());
  EXPECT_EQ(core.GetDuration(), 0);
  core.ReleaseEngine();
  EXPECT_EQ(core.State(), Idle);
}

// The C library's locale is the program's, set once at its start; a player
// core made later (the converter makes two) leaves it alone while the
// engine's threads may be reading it.
TEST(PlayerCoreLocale, ConstructionLeavesTheProcessLocaleAlone) {
  // Makes the user's locale differ from the "C" set below, so a constructor that adopted the
  // environment's locale would be caught.
  testing_support::ScopedEnv userLocale{"LC_ALL", "C.UTF-8"};
  // Copied into a string because the C library may overwrite the returned text at the next
  // setlocale call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  {
    QWidget owner;
    CVideoControl surface(&owner, render::SurfaceRole::kPlayerWindow);
    player::WindowPlayerHost host(&owner, &surface);
    CMediaPlayer core(host, {"libvlc-not-installed.so.5"});
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  }
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
