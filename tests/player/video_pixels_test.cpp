// Camera videos played by the real engine and drawn by the renderer: the
// picture read back at the window centre, on the drawing thread, against
// the video's own frame decoded by ffmpeg (an outside decoder). The scene
// of the video is still, so one decoded frame stands for every frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cmath>
#include <mutex>

#include "platform/dialog_service.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "render/video_control.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

constexpr int kWindow = 400;

// The window's centre pixel and the 3 x 3 block around it, last drawn.
struct Centre {
  std::mutex lock;
  int frames = 0;
  float yaw = 0, pitch = 0;
  int rgb[3] = {};
  std::array<unsigned char, 9 * 4> block{};
};

// The source frame as ffmpeg decodes it.
QImage DecodeFirstFrame(const QString& video, const QTemporaryDir& dir) {
  QString png = dir.filePath("frame.png");
  QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", video, "-frames:v", "1", png});
  return QImage(png).convertToFormat(QImage::Format_RGB888);
}

QColor Sample(const QImage& frame, double u, double v) {
  // Bilinear, as the texture is sampled; texel centres at +0.5.
  const double x = std::clamp(u * frame.width() - 0.5, 0.0, frame.width() - 1.001);
  const double y = std::clamp(v * frame.height() - 0.5, 0.0, frame.height() - 1.001);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const double fx = x - x0, fy = y - y0;
  double c[3] = {};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
      QColor p = frame.pixelColor(x0 + dx, y0 + dy);
      c[0] += w * p.red();
      c[1] += w * p.green();
      c[2] += w * p.blue();
    }
  return QColor(static_cast<int>(std::lround(c[0])), static_cast<int>(std::lround(c[1])),
                static_cast<int>(std::lround(c[2])));
}

// The mesh vertex seen at the window centre: the eye looks through the
// origin along +z, so it is the model's rotation undone on (0, 0, 1).
size_t CentreVertex(const std::vector<float>& positions, double pitchDeg, double yawDeg) {
  const double rad = M_PI / 180.0;
  const double y = std::sin(pitchDeg * rad), z0 = std::cos(pitchDeg * rad);
  const double x = std::sin(-yawDeg * rad) * z0, z = std::cos(-yawDeg * rad) * z0;
  size_t best = 0;
  double bestDot = -2;
  for (size_t i = 0; i < positions.size() / 3; ++i) {
    const double p[3] = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]};
    const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double dot = n > 0 ? (p[0] * x + p[1] * y + p[2] * z) / n : -2;
    if (dot > bestDot) bestDot = dot, best = i;
  }
  return best;
}

class VideoPixels : public testing::Test {
 protected:
  // Frames may be dropped on a loaded machine; a few must be drawn.
  // planar: let the engine hand over planar frames (else RV32 ones).
  void Open(const QString& path, int frames = 3, bool planar = true) {
    platform::SetDialogService(&dialogs);
    surface.setGeometry(0, 0, kWindow, kWindow);
    surface.show();
    ASSERT_EQ(core.PreparePanoramaSource(false, path), 0);
    ASSERT_TRUE(core.OpenForPlayback(path, false));
    core.Renderer()->SetPlanarFramesAllowed(planar);
    {
      std::lock_guard lock(centre.lock);
      centre.frames = 0;
    }
    core.Renderer()->SetAfterDraw([this](const RenderState& drawn) {
      std::array<unsigned char, 9 * 4> block{};
      glReadPixels(kWindow / 2 - 1, kWindow / 2 - 1, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE,
                   block.data());
      std::lock_guard lock(centre.lock);
      ++centre.frames;
      centre.yaw = drawn.current.drawnYaw;
      centre.pitch = drawn.current.drawnPitch;
      centre.block = block;
      // The middle of the block is the window's centre pixel.
      std::copy(block.begin() + 16, block.begin() + 19, centre.rgb);
    });
    core.Play();
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= frames; }, 30000));
  }

  int Frames() {
    std::lock_guard lock(centre.lock);
    return centre.frames;
  }

  // Turns the current model and waits for two frames drawn at that view.
  void Look(float yaw, float pitch) {
    COpenglRender& renderer = *core.Renderer();
    renderer.EditModel(renderer.State().currentMode, [&](CShapeModel& model) {
      model.yaw = yaw;
      model.pitch = pitch;
      model.yawVelocity = model.pitchVelocity = 0;
    });
    const int start = Frames();
    ASSERT_TRUE(WaitUntil([&] { return Frames() >= start + 2; }, 30000));
  }

  platform::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  CVideoControl surface{nullptr, render::SurfaceRole::kPlayerWindow};
  player::WindowPlayerHost host{nullptr, &surface};
  CMediaPlayer core{host};
  Centre centre;
};

TEST_F(VideoPixels, DualLensVideoIsStitchedOnEachLensAndAcrossTheSeam) {
  const QString video = QString(NIVARO_SIM_MEDIA_DIR) + "/dual_video_smooth.mp4";
  const QImage frame = DecodeFirstFrame(video, dir);
  ASSERT_EQ(frame.size(), QSize(1920, 960));
  Open(video);
  // The sphere's mesh stays as built while the file plays.
  std::vector<float> positions, uvA, uvB;
  core.Renderer()->InspectModel(kViewSphere, [&](const CShapeModel& m) {
    positions = m.positions;
    uvA = m.uvA;
    uvB = m.uvB;
  });
  ASSERT_FALSE(uvB.empty()) << "the stitched sphere";

  // Model x = -sin(yaw) at pitch 0: lens A's axis, lens B's axis, the seam
  // plane, and inside the cross-fade band.
  struct Case {
    const char* where;
    float yaw;
  };
  const Case cases[] = {{"lens A", 270}, {"lens B", 90}, {"on the seam", 0}, {"in the band", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Look(c.yaw, 0);
    int seen[3];
    float yaw, pitch;
    {
      std::lock_guard lock(centre.lock);
      std::copy(centre.rgb, centre.rgb + 3, seen);
      yaw = centre.yaw;
      pitch = centre.pitch;
    }
    const size_t v = CentreVertex(positions, pitch, yaw);
    const double x = positions[3 * v];
    const double alpha = std::clamp(0.5 - x / 0.11, 0.0, 1.0);
    const QColor a = Sample(frame, uvA[2 * v], uvA[2 * v + 1]);
    const QColor b = Sample(frame, uvB[2 * v], uvB[2 * v + 1]);
    const double expected[3] = {b.red() * alpha + a.red() * (1 - alpha),
                                b.green() * alpha + a.green() * (1 - alpha),
                                b.blue() * alpha + a.blue() * (1 - alpha)};
    if (c.yaw == 0) {
      EXPECT_NEAR(alpha, 0.5, 0.02) << "equal parts on the seam";
    } else if (c.yaw == 1) {
      EXPECT_GT(alpha, 0.55) << "lens B weighs more past the plane";
      EXPECT_LT(alpha, 0.95) << "but lens A still shows";
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], expected[k], 10) << "channel " << k;
  }
}

// The same scene drawn from planar frames (the shader's conversion) and from
// the engine's RV32 ones, 3 x 3 pixels at each lens's axis, on the seam and
// in the band: at most 3 levels apart. The engine's conversion truncates,
// so its pixels lie 1 to 2 levels below the exact conversion the shader
// makes (a flat (192, 48, 96) encoded in BT.601 comes back as (191, 47,
// 96)); a wrong matrix costs over 20 levels, a wrong range over 10. A
// BT.709 file drawn from planar frames must match as well: the same scene
// in BT.601 through RV32 stands for the truth, as the engine's RV32
// conversion ignores a declared matrix.
TEST_F(VideoPixels, PlanarFramesMatchRv32FramesForBothMatrices) {
  const float directions[] = {270, 90, 0, 1};  // lens A, lens B, the seam, the band
  auto drawnBlocks = [&](const char* file, bool planar) {
    std::vector<std::array<unsigned char, 9 * 4>> blocks;
    Open(QString(NIVARO_SIM_MEDIA_DIR) + "/" + file, 3, planar);
    if (HasFatalFailure()) return blocks;
    EXPECT_EQ(core.Renderer()->State().planarProgram, planar) << file;
    for (float yaw : directions) {
      Look(yaw, 0);
      std::lock_guard lock(centre.lock);
      blocks.push_back(centre.block);
    }
    core.Stop();
    return blocks;
  };
  const auto rgb601 = drawnBlocks("dual_video_smooth.mp4", false);
  const auto planar601 = drawnBlocks("dual_video_smooth.mp4", true);
  const auto planar709 = drawnBlocks("dual_video_smooth_bt709.mp4", true);
  const auto rgb709 = drawnBlocks("dual_video_smooth_bt709.mp4", false);
  ASSERT_EQ(rgb601.size(), std::size(directions));
  ASSERT_EQ(planar601.size(), rgb601.size());
  ASSERT_EQ(planar709.size(), rgb601.size());
  ASSERT_EQ(rgb709.size(), rgb601.size());
  constexpr int kMaxLevels = 3;
  auto largestDifference = [](const auto& a, const auto& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i % 4 == 3) continue;  // alpha
      largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    }
    return largest;
  };
  for (std::size_t d = 0; d < rgb601.size(); ++d) {
    SCOPED_TRACE(directions[d]);
    const int planarError = largestDifference(planar601[d], rgb601[d]);
    const int matrixError = largestDifference(planar709[d], rgb601[d]);
    std::printf("yaw %g: planar BT.601 %d, planar BT.709 %d, RV32 BT.709 %d levels from RV32 "
                "BT.601\n",
                static_cast<double>(directions[d]), planarError, matrixError, largestDifference(rgb709[d], rgb601[d]));
    EXPECT_LE(planarError, kMaxLevels);
    EXPECT_LE(matrixError, kMaxLevels);
  }
}

TEST_F(VideoPixels, SingleLensVideoIsADome) {
  const QString video = QString(NIVARO_SIM_MEDIA_DIR) + "/single_video_1920x1080.mp4";
  Open(video);
  EXPECT_EQ(core.ViewMode(), 3);
  EXPECT_EQ(core.Renderer()->State().currentMode, kViewHalfball);
  std::lock_guard lock(centre.lock);
  EXPECT_GT(centre.rgb[0] + centre.rgb[1] + centre.rgb[2], 30) << "a picture, not black";
}

TEST_F(VideoPixels, LargeEquirectangularVideoPlaysOnThePlainSphere) {
  const QString video = QString(NIVARO_TEST_MEDIA_DIR) + "/pano_3840x1920.mp4";
  Open(video, 1);
  EXPECT_EQ(core.CameraType(), 1000) << "no calibration";
  const RenderState state = core.Renderer()->State();
  EXPECT_EQ(state.currentMode, kViewSphere);
  EXPECT_EQ(state.textureWidth, 3840);
  EXPECT_EQ(state.textureHeight, 1920);
  EXPECT_FALSE(state.stitchedSource) << "the plain shader pair";
}

}  // namespace
