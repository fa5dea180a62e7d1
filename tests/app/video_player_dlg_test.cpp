// The player window under a real X server with the real media engine.
#include "app/video_player_dlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/application_names.h"
#include "app/notify_player_window.h"
#include "chrome/chrome_messages.h"
#include "platform/dialog_service.h"
#include "platform/text_encoding.h"
#include "player/player_notifications.h"
#include "support/process_holdings.h"
#include "support/scoped_env.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

class PlayerWindow : public testing::Test {
 protected:
  void SetUp() override {
    NameApplication(false);
    platform::SetDialogService(&dialogs);
  }
  platform::ScriptedDialogs dialogs;
};

TEST_F(PlayerWindow, StartsBorderlessAtTheTopLeftWithItsPanels) {
  testing::internal::CaptureStdout();
  CVideoPlayerDlg window;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "m_nThemeid=2\n");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_EQ(window.geometry(), QRect(0, 0, 1024, 597));
  EXPECT_EQ(window.minimumSize(), QSize(1024, 597));
  EXPECT_EQ(window.windowTitle(), "Nivaro Player");  // the product, named as nivaro-player names it
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window.windowIcon().isNull());

  EXPECT_TRUE(window.CaptionBar().isVisible());
  EXPECT_TRUE(window.BottomBar().isVisible());
  EXPECT_FALSE(window.VideoSurface().isVisible());
  EXPECT_FALSE(window.FloatPanel().isVisible());

  EXPECT_EQ(window.VideoSurface().geometry(), QRect(0, 30, 1024, 512));
  EXPECT_EQ(window.CaptionBar().geometry(), QRect(1, 1, 1022, 30));
  EXPECT_EQ(window.BottomBar().geometry(), QRect(1, 541, 1022, 55));
  EXPECT_EQ(window.FloatPanel().geometry(), QRect(0, 29, 1024, 30));
  EXPECT_EQ(window.VideoSurface().objectName(), "1049");
  EXPECT_FALSE(window.UserFolder().isEmpty());
}

TEST_F(PlayerWindow, CreatesItsUserFolderFromTheTemporaryPath) {
  QTemporaryDir root;
  QString temp = root.path() + "/AppData/Local/Temp";
  ASSERT_TRUE(QDir().mkpath(temp));
  QByteArray oldTmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp + "/"));
  CVideoPlayerDlg window;
  if (oldTmpdir.isEmpty()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", oldTmpdir);
  EXPECT_EQ(window.UserFolder(), root.path() + "/AppData/Local/Torvex360 Player/");
  EXPECT_TRUE(QDir(window.UserFolder()).exists());
}

TEST_F(PlayerWindow, LayoutFollowsTheSize) {
  CVideoPlayerDlg window;
  window.show();
  window.resize(1280, 720);
  ASSERT_TRUE(WaitUntil([&] { return window.width() == 1280; }));
  EXPECT_EQ(window.VideoSurface().geometry(), QRect(0, 30, 1280, 635));
  EXPECT_EQ(window.BottomBar().geometry(), QRect(1, 664, 1278, 55));
  window.resize(300, 200);  // never below the minimum
  // A window manager answers the request some time later.
  EXPECT_TRUE(WaitUntil([&] { return window.size() == QSize(1024, 597); })) << window.width();
}

TEST_F(PlayerWindow, EnterEscapeAndSpaceDoNotCloseIt) {
  CVideoPlayerDlg window;
  bool finished = false;
  QObject::connect(&window, &QDialog::finished, [&] { finished = true; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QTest::keyClick(&window, key);
    QTest::keyClick(&window.CaptionBar(), key);
    QTest::keyClick(&window.VideoSurface(), key);
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(finished);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(PlayerWindow, TheCloseMessageEndsItsModalRun) {
  CVideoPlayerDlg window;
  // exec blocks until the dialog ends, so the close message is posted from a timer that fires
  // inside its event loop.
  QTimer::singleShot(100, [&] { platform::PostWindowMessage(&window, chrome::UM_CLOSE, 0, 0); });
  QTimer::singleShot(10000, [&] { window.reject(); });  // a safety net, never the answer
  EXPECT_EQ(window.exec(), 0);
}

TEST_F(PlayerWindow, OpensAStartFileFlatAndHidesThePictureAtTheEnd) {
  testing_support::ScopedEnv noOpenGl2{testing_support::kMesaVersionOverride, "1.4"};
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(QString(NIVARO_TEST_MEDIA_DIR) + "/pano_640x320.mp4");
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_TRUE(window.VideoSurface().isVisible());
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u) << "the flat-playback question";

  ASSERT_TRUE(WaitUntil([&] { return window.PositionPercent() > 0; }))
      << "positions arrive as messages";
  // The 3 s video ends: the window stops the core and hides the surface.
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Stopped; }, 15000));
  EXPECT_FALSE(window.VideoSurface().isVisible());
  EXPECT_TRUE(window.PlaybackEnded());
  EXPECT_EQ(window.PositionPercent(), 0);

  // Play again opens the same file from the start.
  platform::PostWindowMessage(&window, chrome::UM_PLAY_PAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_TRUE(window.VideoSurface().isVisible());
}

TEST_F(PlayerWindow, AFailedOpenSaysSo) {
  testing_support::ScopedEnv noOpenGl2{testing_support::kMesaVersionOverride, "1.4"};
  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(QString(NIVARO_TEST_MEDIA_DIR) + "/pano_640x320.mp4");
  ASSERT_TRUE(WaitUntil([&] { return dialogs.messageBoxes.size() == 2; }));
  EXPECT_EQ(dialogs.messageBoxes[1].text,
            "OpenGL2.0 is required. Please upgrade the driver of video card.");
  EXPECT_EQ(window.Player().State(), Idle);
  EXPECT_FALSE(window.VideoSurface().isVisible());
}

TEST_F(PlayerWindow, RefusesAFileThatIsNeitherACameraFileNorTwoToOne) {
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(QString(NIVARO_TEST_MEDIA_DIR) + "/plain_320x180.mp4");
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(dialogs.messageBoxes[0].text, "This file is not captured by a qualified camera!");
  EXPECT_TRUE(window.NotQualified());
  EXPECT_EQ(window.Player().State(), Idle);
  EXPECT_FALSE(window.VideoSurface().isVisible());
}

// A video cut before its index (moov last, as ffmpeg writes it) has lost
// whatever it carried; the refusal names the damage.
TEST_F(PlayerWindow, RefusesACutVideoAsDamaged) {
  QFile whole(QString(NIVARO_TEST_MEDIA_DIR) + "/plain_320x180.mp4");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const qsizetype moovAt = bytes.lastIndexOf("moov") - 4;
  ASSERT_GT(moovAt, bytes.size() / 2) << "the index is expected after the media data";
  QTemporaryDir folder;
  const QString cut = folder.path() + "/cut.mp4";
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes.left(bytes.size() / 2)) > 0);
  file.close();
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(cut);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(dialogs.messageBoxes[0].text,
            QString("This file is damaged or incomplete: it ends at byte %1 of %2.")
                .arg(bytes.size() / 2)
                .arg(moovAt));
  EXPECT_TRUE(window.NotQualified());
  EXPECT_EQ(window.Player().State(), Idle);
}

TEST_F(PlayerWindow, AFileThatCannotBeReadIsRefusedWithTheSystemsReason) {
  const QString missing = QString(NIVARO_TEST_MEDIA_DIR) + "/no such file.mp4";
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(missing);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(dialogs.messageBoxes[0].text,
            "Cannot open \"" + missing + "\": No such file or directory.");
  EXPECT_EQ(window.Player().State(), Idle);
  // A readable file that is no media has no size, which is not 2:1 either.
  QTemporaryDir folder;
  const QString junk = folder.path() + "/junk.mp4";
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
  file.close();
  window.OpenAtStart(junk);
  ASSERT_TRUE(WaitUntil([&] { return dialogs.messageBoxes.size() == 2; }));
  EXPECT_EQ(dialogs.messageBoxes[1].text, "This file is not captured by a qualified camera!");
  EXPECT_EQ(window.Player().State(), Idle);
}

TEST_F(PlayerWindow, ShowsAStillPanoramaAndRedrawsIt) {
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(QString(NIVARO_TEST_MEDIA_DIR) + "/pano_800x400.jpg");
  ASSERT_TRUE(WaitUntil([&] { return window.VideoSurface().isVisible(); }));
  EXPECT_TRUE(window.IsStill());
  EXPECT_TRUE(dialogs.messageBoxes.empty());
  EXPECT_TRUE(window.Player().Renderer()->State().initialised);
}

// A panorama photo cut short would show a sphere grey below the cut: it is
// refused with a box that says how much of it is there.
TEST_F(PlayerWindow, ACutPhotoIsRefusedNamingItsIntactRows) {
  QFile whole(QString(NIVARO_TEST_MEDIA_DIR) + "/pano_800x400.jpg");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray photo = whole.readAll();
  QTemporaryDir folder;
  const QString cut = folder.path() + "/cut.jpg";
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(photo.left(photo.size() / 2)), photo.size() / 2);
  file.close();
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(cut);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  const QString text = dialogs.messageBoxes[0].text;
  const QString start = "This file is damaged or incomplete: the photo is cut short: ";
  const QString end = " of 400 rows.";
  ASSERT_TRUE(text.startsWith(start) && text.endsWith(end)) << text.toStdString();
  bool number = false;
  const int rows = text.mid(start.size(), text.size() - start.size() - end.size()).toInt(&number);
  EXPECT_TRUE(number) << text.toStdString();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 400);
  EXPECT_TRUE(window.NotQualified());
  EXPECT_FALSE(window.VideoSurface().isVisible());
  EXPECT_EQ(window.Player().State(), Idle);
}

// Photos are renamed (.jpeg, upper case, no extension at all): the window
// knows a still from a video by the file's first bytes.
TEST_F(PlayerWindow, KnowsAStillFromAVideoByItsContentNotItsName) {
  QTemporaryDir folder;
  const QString media = QString(NIVARO_TEST_MEDIA_DIR) + "/";
  const struct {
    const char* source;
    const char* name;
    bool still;
  } cases[] = {{"pano_800x400.jpg", "panorama.jpeg", true},
               {"pano_800x400.jpg", "PANORAMA", true},
               {"pano_640x320.mp4", "clip.jpg", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath(c.name);
    ASSERT_TRUE(QFile::copy(media + c.source, path));
    dialogs.messageBoxes.clear();
    CVideoPlayerDlg window;
    window.show();
    window.OpenAtStart(path);
    ASSERT_TRUE(WaitUntil(
        [&] { return window.VideoSurface().isVisible() || !dialogs.messageBoxes.empty(); }));
    EXPECT_TRUE(dialogs.messageBoxes.empty()) << dialogs.messageBoxes[0].text.toStdString();
    EXPECT_EQ(window.IsStill(), c.still);
    if (c.still) {
      EXPECT_EQ(window.Player().State(), Idle) << "a still leaves the engine alone";
      ASSERT_NE(window.Player().Renderer(), nullptr);
      EXPECT_TRUE(window.Player().Renderer()->State().initialised);
    } else {
      EXPECT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
    }
  }
}

// Names that are not UTF-8 (Latin-1 from an old card, bytes 0xFF 0xFE), as
// the command line and a drop's file:// URI give them, open as the files
// they name; only the title shows U+FFFD.
TEST_F(PlayerWindow, OpensFilesWhoseNamesAreNotUtf8) {
  QTemporaryDir folder;
  const QByteArray media = QByteArray(NIVARO_TEST_MEDIA_DIR) + "/";
  const QByteArray folderBytes = QFile::encodeName(folder.path()) + "/";
  const struct {
    const char* source;
    QByteArray name;
    bool still;
  } cases[] = {{"pano_800x400.jpg", "\xFF\xFE.jpg", true},
               {"pano_640x320.mp4", "caf\xE9.mp4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toHex().toStdString());
    const QByteArray bytes = folderBytes + c.name;
    ASSERT_TRUE(std::filesystem::copy_file((media + c.source).toStdString(), bytes.toStdString()));
    const QUrl uri = QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
    for (const QString& path :
         {platform::DecodeFileName(bytes), platform::LocalFileOfUrl(uri)}) {
      dialogs.messageBoxes.clear();
      CVideoPlayerDlg window;
      window.show();
      window.OpenAtStart(path);
      ASSERT_TRUE(WaitUntil(
          [&] { return window.VideoSurface().isVisible() || !dialogs.messageBoxes.empty(); }));
      EXPECT_TRUE(dialogs.messageBoxes.empty()) << dialogs.messageBoxes[0].text.toStdString();
      EXPECT_EQ(window.IsStill(), c.still);
      if (!c.still) {
        EXPECT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
      }
      EXPECT_TRUE(window.windowTitle().startsWith(
          platform::DisplayText(platform::DecodeFileName(c.name)) + QString::fromUtf8(" \u2013 ")))
          << window.windowTitle().toStdString();
      EXPECT_FALSE(window.windowTitle().contains(QChar(0xDC00 + 0xE9)));
    }
    std::filesystem::remove(bytes.toStdString());  // QTemporaryDir cannot name it
  }
}

// An engine event waits in the window's queue while the user opens another
// file; when it arrives it names the open it came from, and an end of the
// earlier file must not stop the new one.
TEST_F(PlayerWindow, AnEndOfMediaOfAReplacedFileDoesNotStopTheNextOne) {
  testing_support::ScopedEnv noOpenGl2{testing_support::kMesaVersionOverride, "1.4"};
  CVideoPlayerDlg window;
  window.show();
  window.OpenAtStart(QString(NIVARO_TEST_MEDIA_DIR) + "/pano_640x320.mp4");
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  const std::uint32_t first = window.Player().OpenGeneration();

  platform::SendWindowMessage(&window, player::UM_PLAYER_EVENT,
                              player::PackPlayerEvent({player::kNotifyStopped, 0}),
                              player::kStopByUserInterface);
  ASSERT_EQ(window.Player().State(), Stopped);
  window.OpenAtStart(QString(NIVARO_TEST_MEDIA_DIR) + "/pano_3840x1920.mp4");
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  const std::uint32_t second = window.Player().OpenGeneration();
  ASSERT_NE(second, first);

  // The first file's end, as its engine event posts it, arrives late.
  NotifyPlayerWindow(&window.Player(), player::kNotifyStopped, 0, 0, first);
  NotifyPlayerWindow(&window.Player(), player::kNotifyPosition, 97, 0, first);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Player().State(), Playing);
  EXPECT_TRUE(window.VideoSurface().isVisible());
  EXPECT_NE(window.PositionPercent(), 97);

  // The current file's own end still stops it.
  NotifyPlayerWindow(&window.Player(), player::kNotifyStopped, 0, 0, second);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Stopped; }));
  EXPECT_FALSE(window.VideoSurface().isVisible());
}

// Each file's engine threads end with its stop; what they held must go
// with them: descriptors and threads back to what one playback leaves,
// and their freed buffers no longer resident.
TEST_F(PlayerWindow, StoppingFileAfterFileGivesBackWhatEachPlaybackHeld) {
  CVideoPlayerDlg window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto playAndStop = [&](const QString& path) {
    const std::uint64_t drawn =
        window.Player().Renderer() ? window.Player().Renderer()->Statistics().framesDrawn : 0;
    window.OpenAtStart(path);
    if (!WaitUntil([&] {
          return window.Player().Renderer() &&
                 window.Player().Renderer()->Statistics().framesDrawn >= drawn + 3;
        }))
      return false;
    QTest::mouseClick(&window.BottomBar().StopButton(), Qt::LeftButton);
    return WaitUntil([&] { return window.Player().State() == Stopped; });
  };
  // Large frames, so what each playback allocates is plain to see.
  const QString video = QString(NIVARO_TEST_MEDIA_DIR) + "/pano_3840x1920.mp4";
  // The first playback loads the engine's modules and the GL driver.
  ASSERT_TRUE(playAndStop(video));
  const testing_support::ProcessHoldings warm = testing_support::ReadProcessHoldings();
  for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(playAndStop(video)) << cycle;
  const testing_support::ProcessHoldings after = testing_support::ReadProcessHoldings();
  EXPECT_EQ(after.descriptors, warm.descriptors);
  EXPECT_EQ(after.threads, warm.threads);
  // Three more playbacks grew it by 45 to 70 MB here; with the freed
  // buffers left resident, by 380 to 460 MB.
  constexpr long kResidentGrowthLimitKb = 200 * 1024;
  EXPECT_LT(after.residentKb - warm.residentKb, kResidentGrowthLimitKb)
      << "from " << warm.residentKb << " kB";
  window.Player().ReleaseEngine();
}

}  // namespace
