// What the preview shows on the screen: the X server's pixels of the video
// surface, read with XGetImage, against the renderer's own last picture
// (read back in the renderer before its swap). The renderer's pixels alone
// cannot tell a picture that reached the window from one that never did,
// nor a surface left showing the ghost of a closed box.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "converter/transcode_preview_dlg.h"
#include "render/video_control.h"
#include "render/video_surface_messages.h"
#include "platform/dialog_service.h"
#include "support/range_slider_drag.h"
#include "support/scoped_env.h"
#include "support/wait.h"
#include "support/x_screen_capture.h"

namespace {

using testing_support::ComparePictures;
using testing_support::PictureDifference;
using testing_support::WaitUntil;

const QString kCameraVideo = QString(NIVARO_SIM_MEDIA_DIR) + "/dual_video_960x480_6s.mp4";
// A 2:1 video whose every frame differs (a moving test pattern with a frame
// counter), 3 s.
const QString kChangingVideo = QString(NIVARO_TEST_MEDIA_DIR) + "/pano_640x320.mp4";

// Mean channel difference between the screen and the renderer's picture.
// Measured on the 614 x 322 preview surface: the same picture on the
// screen differs by 0 (the swap copies it unchanged); moved by one pixel
// the camera video's picture costs 4 to 5, the test pattern's 8 to 9; a
// message box of 300 x 120 left over the picture costs 15 to 20, a black
// surface 50 to 70. A match must be closer than a one-pixel shift.
constexpr double kSamePicture = 2.0;
// Two frames of the test pattern 1.5 s apart differ by 14 or more (the
// counter and the moving parts).
constexpr double kOtherFrame = 1.0;

// The renderer's next drawn picture, read back before its swap: the picture
// the swap puts in the window. A paused video is redrawn by the engine, so
// one comes while paused too.
QImage NextRendererPicture(CMediaPlayer& player, QSize size) {
  std::mutex lock;
  QImage picture;
  player.Renderer()->SetAfterDraw([&](const RenderState&) {
    QImage read(size, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, read.bits());
    std::lock_guard guard(lock);
    picture = read.mirrored().convertToFormat(QImage::Format_RGB32);  // GL rows go up
  });
  WaitUntil([&] {
    std::lock_guard guard(lock);
    return !picture.isNull();
  });
  player.Renderer()->SetAfterDraw(nullptr);
  std::lock_guard guard(lock);
  return picture;
}

QImage OnScreen(QWidget& surface) {
  return testing_support::CaptureScreen(QRect(surface.mapToGlobal(QPoint(0, 0)), surface.size()));
}

// Waits until the screen shows picture on surface; the last difference.
PictureDifference WaitForScreenToShow(QWidget& surface, const QImage& picture) {
  PictureDifference last;
  WaitUntil([&] {
    last = ComparePictures(OnScreen(surface), picture);
    return last.meanChannel < kSamePicture;
  }, 10000);
  return last;
}

// The surface shows its renderer's picture: the renderer has drawn one and
// the screen holds it.
void ExpectShowsItsPicture(CMediaPlayer& player, QWidget& surface, const char* when) {
  ASSERT_TRUE(WaitUntil([&] { return player.Renderer() != nullptr; })) << when;
  const QImage picture = NextRendererPicture(player, surface.size());
  ASSERT_FALSE(picture.isNull()) << when << ": the renderer drew nothing";
  EXPECT_LT(WaitForScreenToShow(surface, picture).meanChannel, kSamePicture) << when;
}

// A real message box over the surface; once it is closed the screen shows
// the renderer's picture again, not the box.
void ExpectNoGhostOfAClosedBox(CMediaPlayer& player, QWidget& surface, QWidget& window) {
  const QImage picture = NextRendererPicture(player, surface.size());
  ASSERT_FALSE(picture.isNull());
  QMessageBox box(QMessageBox::NoIcon, QString(), "Do you want to cancel the stitching?",
                  QMessageBox::Ok | QMessageBox::Cancel, &window);
  box.setMinimumSize(300, 120);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.move(surface.mapToGlobal(surface.rect().center()) - QPoint(box.width() / 2, box.height() / 2));
  // The box is on the screen over the picture.
  ASSERT_TRUE(WaitUntil([&] {
    return ComparePictures(OnScreen(surface), picture).meanChannel > 2 * kSamePicture;
  }, 10000));
  box.close();
  const PictureDifference after = WaitForScreenToShow(surface, picture);
  EXPECT_LT(after.meanChannel, kSamePicture) << "the closed box is still on the surface";
  EXPECT_LT(after.farPixelShare, 0.01);
}

// The converter's place for a lone pane.
class Owner : public QWidget, public platform::MessageTarget {
 public:
  platform::LResult WindowProc(unsigned, platform::WParam, platform::LParam) override { return 0; }
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
};

class PreviewOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    owner.resize(660, 470);
    pane.setGeometry(11, 75, 640, 380);
    pane.LayoutPreview();
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }
  void TearDown() override { platform::SetDialogService(nullptr); }
  void OpenPaused(const QString& path) {
    pane.OpenPreview(path, false);
    ASSERT_TRUE(WaitUntil([&] { return pane.LengthKnown() && pane.PlaybackState() == Paused; }));
  }

  platform::ScriptedDialogs dialogs;
  Owner owner;
  CTranscodePreviewDlg pane{&owner};
};

// After a trim and after the end of the media the pane pauses on the left
// marker's frame, and the screen shows it.
TEST_F(PreviewOnScreen, TheLeftMarkersFrameIsShownAfterATrimAndAtTheEnd) {
  OpenPaused(kChangingVideo);
  const QImage first = NextRendererPicture(pane.Player(), pane.VideoSurface().size());
  ASSERT_FALSE(first.isNull());
  EXPECT_LT(WaitForScreenToShow(pane.VideoSurface(), first).meanChannel, kSamePicture);

  testing_support::DragRangeThumb(pane.RangeSlider(), true, 50);
  ASSERT_EQ(pane.RangeStart(), 50);
  QImage atMarker;
  ASSERT_TRUE(WaitUntil([&] {
    atMarker = NextRendererPicture(pane.Player(), pane.VideoSurface().size());
    return ComparePictures(atMarker, first).meanChannel > kOtherFrame;
  })) << "the renderer never drew the left marker's frame";
  EXPECT_EQ(pane.PlaybackState(), Paused);
  EXPECT_LT(WaitForScreenToShow(pane.VideoSurface(), atMarker).meanChannel, kSamePicture);

  // The end of the media reopens the file at the left marker, paused.
  QTest::mouseClick(&pane.PlayButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return pane.PlaybackState() == Playing; }));
  const std::uint32_t open = pane.Player().OpenGeneration();
  NotifyPreviewPane(&pane.Player(), player::kNotifyStopped, 0, 0, open);
  ASSERT_TRUE(WaitUntil([&] { return pane.Player().OpenGeneration() > open; }));
  ASSERT_TRUE(WaitUntil([&] {
    return pane.PlaybackState() == Paused && pane.Player().GetTime() >= 1400;
  }));
  QImage reopened;
  ASSERT_TRUE(WaitUntil([&] {
    reopened = NextRendererPicture(pane.Player(), pane.VideoSurface().size());
    return ComparePictures(reopened, first).meanChannel > kOtherFrame;
  }));
  EXPECT_LT(ComparePictures(reopened, atMarker).meanChannel, kOtherFrame);
  EXPECT_LT(WaitForScreenToShow(pane.VideoSurface(), reopened).meanChannel, kSamePicture);
}

// The X server's Expose of the surface, when a window over it goes away,
// reaches the surface's owner, which draws a still again at once.
TEST(VideoSurface, TellsItsOwnerWhenAWindowOverItCloses) {
  class ExposeCounter : public QObject {
   public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == platform::WindowMessage::EventType() &&
          static_cast<platform::WindowMessage*>(event)->message == render::UM_VIDEO_EXPOSED)
        ++count;
      return false;
    }
  };
  Owner owner;
  owner.resize(640, 400);
  CVideoControl surface(&owner, render::SurfaceRole::kPreviewPane);
  surface.setGeometry(10, 10, 620, 380);
  ExposeCounter exposes;
  owner.installEventFilter(&exposes);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QWidget cover(nullptr, Qt::Tool);
  cover.setGeometry(QRect(surface.mapToGlobal(QPoint(100, 100)), QSize(300, 150)));
  cover.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
  QCoreApplication::processEvents();
  const int before = exposes.count;
  cover.close();
  EXPECT_TRUE(WaitUntil([&] { return exposes.count > before; }, 10000));
}

// The converter opened on a camera video (as `--converter FILE` opens it:
// the file is chosen before the window shows) shows the video's first frame
// without play being pressed, and keeps it under a closed box.
TEST(ConverterOnScreen, OpenedOnACameraVideoItShowsTheFirstFrame) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  testing_support::ScopedEnv dataHome("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
  const QString temp = root.path() + "/tmp/";
  const QString output = root.path() + "/out/";
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(QDir().mkpath(output));
  ASSERT_TRUE(SaveOutputDirectory(temp, output));
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);
  {
    CCompositeDlg window(nullptr, temp, conversion::LoadConversionLibrary());
    window.SelectSource(false, false, kCameraVideo);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTranscodePreviewDlg& preview = window.Preview();
    ASSERT_TRUE(WaitUntil([&] {
      return preview.LengthKnown() && preview.PlaybackState() == Paused;
    }));
    ExpectShowsItsPicture(preview.Player(), preview.VideoSurface(), "the converter just opened");
    const QRect frame = window.frameGeometry();
    testing_support::SaveScreenCapture(frame, "converter_camera_video_first_frame");
    ExpectNoGhostOfAClosedBox(preview.Player(), preview.VideoSurface(), window);
    testing_support::SaveScreenCapture(frame, "converter_camera_video_after_message_box");
    EXPECT_TRUE(dialogs.messageBoxes.empty());
    preview.ReleasePlayback();
  }
  platform::SetDialogService(nullptr);
}

// A still image turned by the Level values (or with the level tool's guides
// shown) reaches the screen at once: the screen shows the renderer's turned
// picture, not the one from before the turn.
TEST_F(PreviewOnScreen, ATurnedStillIsShownOnTheScreen) {
  pane.OpenPreview(QString(NIVARO_SIM_MEDIA_DIR) + "/converter_dual_0.jpg", true);
  QWidget& surface = pane.VideoSurface();
  ASSERT_TRUE(
      WaitUntil([&] { return pane.Player().Renderer() != nullptr && surface.isVisible(); }));
  ExpectShowsItsPicture(pane.Player(), surface, "unturned");
  const QImage unturned = OnScreen(surface);
  pane.SetLevel({30, -12, 7});
  ExpectShowsItsPicture(pane.Player(), surface, "turned");
  EXPECT_GT(ComparePictures(OnScreen(surface), unturned).meanChannel, 5 * kSamePicture)
      << "the screen still shows the unturned picture";
  pane.SetLevelTool(true);
  ExpectShowsItsPicture(pane.Player(), surface, "with the guides");
}

}  // namespace
