// The player core on a machine with OpenGL 2.0 (Mesa under Xvfb): camera
// files checked and stitched, stills drawn by the renderer, videos through
// the engine's video callbacks.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include <QWidget>

#include "platform/dialog_service.h"
#include "platform/messages.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "player/vout_callbacks.h"
#include "render/video_control.h"
#include "stitch/calibration.h"
#include "support/frame_drawn_counter.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kSim = NIVARO_SIM_MEDIA_DIR;

class PanoramicPlayer : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    owner.resize(640, 360);
    surface.setGeometry(0, 0, 640, 320);
    owner.show();
    surface.installEventFilter(&counter);
  }

  // The centre of the frame just drawn, read back from the renderer's
  // context (current on this thread for a still image). A screen grab would
  // see whatever window a parallel test put on top.
  static int CentreBrightness(int width, int height) {
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] + pixel[1] + pixel[2];
  }

  platform::ScriptedDialogs dialogs;
  QWidget owner;
  CVideoControl surface{&owner, render::SurfaceRole::kPlayerWindow};
  testing_support::FrameDrawnCounter counter;
  player::WindowPlayerHost host{&owner, &surface};
  CMediaPlayer core{host};
};

TEST_F(PanoramicPlayer, DecidesHowEachFileIsShown) {
  EXPECT_GE(core.GlMajor(), 2);
  struct Case {
    QString path;
    bool still;
    int result, cameraType, viewMode, width, height;
  };
  const Case cases[] = {
      {kSim + "/dual_photo_1920x960_plain.jpg", true, 0, 2, 0, 1920, 960},
      {kSim + "/dual_video_1920x960_seam.mp4", false, 0, 2, 0, 1920, 960},
      {kSim + "/single_photo_1440x1080.jpg", true, 0, 1, 3, 1440, 1080},
      {kSim + "/single_video_1920x1080.mp4", false, 0, 1, 3, 1920, 1080},
      {kMedia + "/pano_640x320.mp4", false, 0, 1000, 0, 640, 320},
      {kMedia + "/plain_320x180.mp4", false, kPanoramaRefused, 1000, 0, 320, 180},
      // Unreadable calibration, but 2:1: shown as a plain panorama.
      {kSim + "/dual_photo_other_key.jpg", true, 0, -1, 0, 960, 480},
      {kSim + "/single_video_no_type.mp4", false, kPanoramaRefused, 1015, 0, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(core.PreparePanoramaSource(c.still, c.path), c.result);
    EXPECT_EQ(core.CameraType(), c.cameraType);
    EXPECT_EQ(core.ViewMode(), c.viewMode);
    EXPECT_EQ(core.FrameWidth(), c.width);
    EXPECT_EQ(core.FrameHeight(), c.height);
  }
  EXPECT_TRUE(core.HasLensMaps()) << "kept for the next camera file";
  core.ReleaseEngine();
  EXPECT_FALSE(core.HasLensMaps()) << "freed with the engine";
}

// The check and the open of a camera file read its calibration block once:
// the camera type, the maps and the renderer's source all come from it.
TEST_F(PanoramicPlayer, DeciphersACameraFilesBlockOncePerOpen) {
  for (const auto& [path, still] : {std::pair{kSim + "/single_photo_1440x1080.jpg", true},
                                    std::pair{kSim + "/dual_video_1920x960_seam.mp4", false}}) {
    SCOPED_TRACE(path.toStdString());
    const long before = stitch::calibration_blocks_decoded();
    ASSERT_EQ(core.PreparePanoramaSource(still, path), 0);
    ASSERT_TRUE(core.OpenForPlayback(path, still));
    EXPECT_EQ(stitch::calibration_blocks_decoded() - before, 1);
    EXPECT_TRUE(core.HasLensMaps());
    core.Stop();
  }
}

TEST_F(PanoramicPlayer, AStillPanoramaIsDrawnOnTheSphereWithoutAQuestion) {
  const QString path = kMedia + "/pano_800x400.jpg";
  ASSERT_EQ(core.PreparePanoramaSource(true, path), 0);
  ASSERT_TRUE(core.OpenForPlayback(path, true));
  EXPECT_TRUE(dialogs.messageBoxes.empty());
  ASSERT_NE(core.Renderer(), nullptr);
  EXPECT_TRUE(core.Renderer()->State().initialised);
  EXPECT_EQ(core.Renderer()->State().textureWidth, 800);
  EXPECT_FLOAT_EQ(core.QueuedNavigation().zoomTarget, 126.0f) << "the plain sphere's default view";

  core.RenderTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.count, 1);
  EXPECT_GT(CentreBrightness(640, 320), 60) << "a picture, not black";
}

TEST_F(PanoramicPlayer, VideosArriveThroughTheCallbacksAndSurviveStopAndOpenCycles) {
  const QString path = kMedia + "/pano_640x320.mp4";
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_EQ(core.PreparePanoramaSource(false, path), 0);
    counter.count = 0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(core.OpenForPlayback(path, false));
    EXPECT_TRUE(dialogs.messageBoxes.empty()) << "no question with OpenGL 2.0";
    core.Play();
    ASSERT_TRUE(WaitUntil([&] { return counter.count >= 10; }));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("in vout_format\n"), std::string::npos);
    EXPECT_NE(printed.find("glRender instance:"), std::string::npos);
    // The engine proposes more rows than the picture has; the callback
    // answers the picture's size, and that is the texture.
    const RenderState state = core.Renderer()->State();
    EXPECT_EQ(state.textureWidth, 640);
    EXPECT_EQ(state.textureHeight, 320);
    EXPECT_TRUE(state.initialised);
    core.Stop();
    EXPECT_FALSE(core.Renderer()->State().initialised) << "the cleanup released the context";
  }
}

// The engine proposes a format several times before the first frame; only
// the frame that is shown sets up the GL context, once.
TEST_F(PanoramicPlayer, FormatProposalsLeaveTheContextToTheFirstFrame) {
  COpenglRender renderer(nullptr, 0, 1000.0f);
  ASSERT_GE(renderer.GlMajorVersion(), 2);
  void* opaque = &renderer;
  char chroma[5] = "I420";
  unsigned pitches[3] = {}, lines[3] = {};
  for (int proposal = 0; proposal < 3; ++proposal) {
    SCOPED_TRACE(proposal);
    opaque = &renderer;
    unsigned width = 64, height = 32 + 2 * static_cast<unsigned>(proposal);
    std::memcpy(chroma, "I420", 4);
    ASSERT_EQ(VoutFormat(&opaque, chroma, &width, &height, pitches, lines), 1u);
    EXPECT_STREQ(chroma, "I420") << "planar frames are kept planar";
    EXPECT_EQ(pitches[0], 64u);
    EXPECT_EQ(pitches[1], 32u);
    EXPECT_EQ(lines[2], height / 2);
    EXPECT_FALSE(renderer.State().initialised) << "no context for a mere proposal";
    if (proposal < 2) VoutCleanup(opaque);
  }
  void* planes[3] = {};
  VoutLock(opaque, planes);
  ASSERT_NE(planes[0], nullptr);
  ASSERT_NE(planes[2], nullptr);
  VoutUnlock(opaque, nullptr, planes);
  VoutDisplay(opaque, nullptr);
  EXPECT_TRUE(renderer.State().initialised);
  EXPECT_EQ(renderer.Statistics().framesDrawn, 1u);
  VoutDisplay(opaque, nullptr);
  EXPECT_EQ(renderer.Statistics().framesDrawn, 2u);
  VoutCleanup(opaque);
  EXPECT_FALSE(renderer.State().initialised);
}

}  // namespace
