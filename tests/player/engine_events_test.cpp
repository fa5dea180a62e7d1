// The event callbacks, fed with engine events as the engine's threads
// deliver them, and the still-image test on paths of the user interface.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <vector>

#include "player/media_files.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "player/player_notifications.h"
#include "render/video_control.h"

namespace {

// One notification as Record received it. The generation is kept so that a test can tell which
// open it belongs to.
struct Call {
  int kind, a, b;
  std::uint32_t generation;
};
// Needs no lock, as these tests call the callbacks directly on the test thread. It outlives a
// test, so a test clears it before counting.
std::vector<Call> calls;
void Record(CMediaPlayer*, int kind, int a, std::int32_t b, std::uint32_t generation) {
  calls.push_back({kind, a, b, generation});
}

// The empty braces zero the whole event, its union included, so a payload that a test does not
// fill in reads as zero.
libvlc_event_t Event(libvlc_event_e type) {
  libvlc_event_t event{};
  event.type = type;
  return event;
}

// Calls the static callbacks by hand with a core whose engine library is not expected to load, so
// no engine thread adds calls and the count is exact.
TEST(EngineEvents, BecomeNotificationsWithTheirKindsAndTheirOpen) {
  QWidget owner;
  CVideoControl surface(&owner, render::SurfaceRole::kPlayerWindow);
  player::WindowPlayerHost host(&owner, &surface);
  CMediaPlayer core(host, {"libvlc-not-installed.so.5"});
  // Any generation other than 0 would do: a callback that lost it and passed 0 would then show.
  CMediaPlayer::EngineEventSink sink{&core, 7};
  calls.clear();
  libvlc_event_t paused = Event(libvlc_MediaPlayerPaused);
  CMediaPlayer::OnMediaPlayerEvent(&paused, &sink);  // no notify installed: nothing
  EXPECT_TRUE(calls.empty());

  core.SetNotify(Record);
  libvlc_event_t playing = Event(libvlc_MediaPlayerPlaying);
  libvlc_event_t ended = Event(libvlc_MediaPlayerEndReached);
  libvlc_event_t position = Event(libvlc_MediaPlayerPositionChanged);
  // 0.4999 x 100 is 49.99, which truncates to 49 but would round to 50, so the value tells the two
  // apart.
  position.u.media_player_position_changed.new_position = 0.4999f;
  CMediaPlayer::OnMediaPlayerEvent(&playing, &sink);
  CMediaPlayer::OnMediaPlayerEvent(&paused, &sink);
  CMediaPlayer::OnMediaPlayerEvent(&ended, &sink);
  CMediaPlayer::OnPositionEvent(&position, &sink);
  CMediaPlayer::OnMediaPlayerEvent(&playing, nullptr);  // no user data: nothing
  CMediaPlayer::OnPositionEvent(&position, nullptr);

  // Four calls with user data give four records, so the two without it added none. Stops the test
  // on a mismatch, as the indexing below would run past the end.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, player::kNotifyPlaying);
  EXPECT_EQ(calls[0].b, 0) << "no media player: duration 0";
  EXPECT_EQ(calls[1].kind, player::kNotifyPaused);
  EXPECT_EQ(calls[2].kind, player::kNotifyStopped);
  EXPECT_EQ(calls[3].kind, player::kNotifyPosition);
  EXPECT_EQ(calls[3].a, 49) << "position x 100, truncated";
  for (const Call& call : calls) EXPECT_EQ(call.generation, 7u) << "the open of the sink";
}

TEST(PlayerEvents, PackTheKindAndTheGenerationIntoOneWParam) {
  // The largest 32-bit generation shows that no high bit is lost in packing and that none spills
  // into the kind.
  const player::PlayerEvent cases[] = {
      {player::kNotifyStopped, 0}, {player::kNotifyPlaying, 1}, {player::kNotifyPosition, 0xFFFFFFFFu}};
  for (const player::PlayerEvent event : cases) {
    const player::PlayerEvent back = player::UnpackPlayerEvent(player::PackPlayerEvent(event));
    EXPECT_EQ(back.kind, event.kind);
    EXPECT_EQ(back.generation, event.generation);
  }
  // A bare kind, as a button sends it, is generation 0: always current.
  EXPECT_EQ(player::UnpackPlayerEvent(1158).kind, 1158);
  EXPECT_EQ(player::UnpackPlayerEvent(1158).generation, 0u);
}

// A photo is known by its bytes under any name, a name that is not ASCII
// included; a file that is not there by its last four characters.
TEST(StillImageFile, ReadsTheFileBehindAPathOfTheUserInterface) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString media = QString(NIVARO_TEST_MEDIA_DIR) + "/";
  // First the file that gives the bytes, then the name it is copied to. The last pair puts a video
  // under an image's name, so bytes and name disagree.
  const std::pair<QString, QString> copies[] = {
      {"pano_800x400.jpg", QString::fromUtf8("Fotó ünnep.jpeg")},
      {"pano_800x400.jpg", "IMG_0001.JPEG"},
      {"plain_300x200.bmp", "scan.dat"},
      {"pano_640x320.mp4", "clip.JPG"},
  };
  // A failed copy must end the test: the missing file would be judged by its name and could still
  // give the expected answer.
  for (const auto& [source, name] : copies)
    ASSERT_TRUE(QFile::copy(media + source, folder.filePath(name))) << name.toStdString();
  // For the missing files, "b.Bmp" shows that case is ignored, while "photo.jpeg" ends in "jpeg",
  // not ".jpg", and so is no image. The same ending on the copied photo counts, because there the
  // bytes decide.
  const std::pair<QString, bool> cases[] = {
      {folder.filePath(QString::fromUtf8("Fotó ünnep.jpeg")), true},
      {folder.filePath("IMG_0001.JPEG"), true},
      {folder.filePath("scan.dat"), true},
      {folder.filePath("clip.JPG"), false},
      {"/no/such/PHOTO.JPG", true},
      {"/no/such/b.Bmp", true},
      {"/no/such/photo.jpeg", false},
      {"/no/such/b.mp4", false},
      {"", false},
  };
  for (const auto& [path, still] : cases)
    EXPECT_EQ(IsStillImageFile(path), still) << path.toStdString();
}

}  // namespace
