// A camera photo shown turned (a dual-lens one in the Sphere view, a
// single-lens one on the half ball) against its own converted panorama,
// under a real X server with Mesa. The live view of a camera file and the
// view of its panorama differ by what live stitching on lens maps and the
// converter's stitch do differently; a turn must add nothing to that
// difference, whichever way the picture is turned, and a panorama turned
// otherwise must stand out from it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "render/opengl_render.h"
#include "render/video_control.h"
#include "stitch/lens_maps.h"
#include "stitch/photo_calibration.h"
#include "stitch/photo_job.h"
#include "stitch/view_rotation.h"
#include "support/screenshot.h"
#include "tests/stitch/sim_test_support.h"

namespace {

using stitch::ViewAngles;

// A camera photo of the fixture and the view that shows it; the camera
// view's model yaw is the panorama view's plus yawOffset for the same
// navigation (measured below), and every view looks up by basePitch more
// than the cases say, so that a single lens's dome fills it.
struct CameraSource {
  const char* name;
  const char* photo;
  int type;
  int mode;
  float yawOffset;
  float basePitch;
  // What a turned view may differ from its panorama's beyond the unturned
  // pair's difference: other parts of the scene come into view.
  double margin;
  // The live view agrees with the panorama's closely enough that a degree's
  // error in the turn stands out; otherwise only a wrong sign is checked.
  bool degreeSensitive;
};

void PrintTo(const CameraSource& source, std::ostream* out) { *out << source.name; }

constexpr int kSide = 400;
constexpr float kFov = 100;
// The disc of the window compared: well inside the sphere's outline.
constexpr int kDiscRadius = 150;

// One window with its renderer; the picture is read back after each draw.
struct ViewWindow {
  CVideoControl surface{nullptr, render::SurfaceRole::kPlayerWindow};
  std::unique_ptr<COpenglRender> renderer;
  std::vector<unsigned char> frame;
  float eyeZ = -1.3f;
  int mode = kViewSphere;

  void Open(int type, const std::string& path, int width, int height, const stitch::LensMap* a,
            const stitch::LensMap* b, int viewMode, int column) {
    mode = viewMode;
    // Side by side, so that each can be looked at.
    surface.setGeometry(column * (kSide + 10), 0, kSide, kSide);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    renderer =
        std::make_unique<COpenglRender>(&surface, static_cast<unsigned long>(surface.winId()),
                                        static_cast<float>(std::hypot(kSide, kSide)));
    ASSERT_GE(renderer->GlMajorVersion(), 2);
    renderer->ConfigureForSource(type, width, height, a, b);
    ASSERT_EQ(renderer->InitShaders(), kShadersReady);
    renderer->BeginSource(false, mode);
    ASSERT_EQ(renderer->LoadImageFile(path), kImageLoaded);
    renderer->SetAfterDraw([this](const RenderState&) {
      frame.assign(4 * kSide * kSide, 0);
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    });
    renderer->DrawFrame(nullptr);  // binds the sphere
  }

  const std::vector<unsigned char>& Draw(const ViewAngles& turn, float yaw, float pitch) {
    renderer->SetTurn(turn);
    renderer->EditModel(mode, [&](CShapeModel& sphere) {
      sphere.eyeZ = eyeZ;
      sphere.yaw = std::fmod(yaw + 360.0f, 360.0f);
      sphere.pitch = pitch;
      sphere.fov = kFov;
      sphere.yawVelocity = sphere.pitchVelocity = 0;
    });
    renderer->DrawFrame(nullptr);
    return frame;
  }
};

// Mean absolute difference per channel over the window's central disc.
double DiscDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0;
  long n = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (std::hypot(x + 0.5 - kSide / 2, y + 0.5 - kSide / 2) > kDiscRadius) continue;
      const std::size_t i = 4 * (static_cast<std::size_t>(y) * kSide + x);
      for (std::size_t c = 0; c < 3; ++c, ++n) sum += std::abs(a[i + c] - b[i + c]);
    }
  return sum / static_cast<double>(n);
}

class TurnedCameraPhoto : public testing::TestWithParam<CameraSource> {
 protected:
  void SetUp() override {
    source = GetParam();
    photo = sim_test::media(source.photo);
    const QSize size = QImageReader(QString::fromStdString(photo)).size();
    ASSERT_TRUE(size.isValid()) << photo;
    mapA = std::make_unique<stitch::LensMap>();
    mapB = std::make_unique<stitch::LensMap>();
    ASSERT_TRUE(stitch::lens_maps_built(stitch::build_lens_maps(
        photo.c_str(), true, source.type, size.width(), size.height(), mapA.get(), mapB.get())));
    ASSERT_EQ(stitch::read_photo_calibration(photo.c_str(), calibration), source.type);
    panorama = Convert({});
    ASSERT_FALSE(panorama.empty());
    // The lens maps' sphere and dome have radius 1, the plain sphere 0.9,
    // all seen from 1.3: the camera's eye moves back so that both look the
    // same size (only the ratio of the eye's distance to the radius counts).
    camera.eyeZ = -1.3f / 0.9f;
    camera.Open(source.type, photo, size.width(), size.height(), mapA.get(),
                source.type == kSourceDualLens ? mapB.get() : nullptr, source.mode, 0);
    converted.Open(kSourcePlain, panorama, panoramaWidth, panoramaWidth / 2, nullptr, nullptr,
                   kViewSphere, 1);
  }

  // The converter's panorama of the photo, turned by orient ("" on failure).
  std::string Convert(const ViewAngles& orient) {
    const std::string output =
        dir.filePath(QString::fromStdString("pano_" + stitch::view_angles_text(orient) + ".jpg"))
            .toStdString();
    const int result = stitch::stitch_photo_with_calibration(
        photo.c_str(), output.c_str(), 0, 0, 2, source.type, calibration, orient);
    EXPECT_EQ(result, 0) << "stitching with orient " << stitch::view_angles_text(orient);
    const QSize size = QImageReader(QString::fromStdString(output)).size();
    panoramaWidth = size.width();
    return result == 0 ? output : std::string();
  }

  // Measured under Mesa: unturned, the camera file's view and its
  // panorama's differ by 8.9 levels on average (dual-lens; 15.8 single-lens)
  // when the camera's model yaw is the panorama's minus 90 degrees (the live
  // maps are stitched on a 2-degree grid, the converter's remap finer; the
  // scene's thin grid lines show it), by 56 to 124 at 0, 180 or plus 90.
  // Returns the difference at the best offset, which must be that quarter
  // turn.
  double UnturnedDifference(float offset) {
    struct Offset {
      float degrees;
      double difference;
    };
    Offset offsets[] = {{90, 0}, {-90, 0}, {0, 0}, {180, 0}};
    for (Offset& o : offsets)
      o.difference = DiscDifference(camera.Draw({}, 20 + o.degrees, source.basePitch + 10),
                                    converted.Draw({}, 20, source.basePitch + 10));
    std::printf("unturned camera vs panorama view, camera yaw offset 90: %.2f, -90: %.2f, "
                "0: %.2f, 180: %.2f levels\n",
                offsets[0].difference, offsets[1].difference, offsets[2].difference,
                offsets[3].difference);
    const Offset* best = &offsets[0];
    for (const Offset& o : offsets)
      if (o.difference < best->difference) best = &o;
    for (const Offset& o : offsets)
      if (&o != best) {
        EXPECT_GT(o.difference, 3 * best->difference) << o.degrees;
      }
    EXPECT_EQ(best->degrees, offset) << "the quarter turn the lens maps' sphere starts at";
    return best->difference;
  }

  CameraSource source{};
  std::string photo;
  std::unique_ptr<stitch::LensMap> mapA, mapB;
  stitch::PhotoCalibration calibration{};
  QTemporaryDir dir;
  std::string panorama;
  int panoramaWidth = 0;
  ViewWindow camera;
  ViewWindow converted;
};

struct Case {
  ViewAngles turn;
  float yaw, pitch;  // the panorama view's navigation
};
constexpr Case kCases[] = {{{30, -12, 7}, 0, 0}, {{0, 0, 10}, 20, 10}, {{0, -15, 0}, -40, 0},
                           {{120, 0, 0}, 10, -10}, {{-75, 35, -20}, 0, 15}};

// The turned camera view against the panorama converted with the same
// orient and shown unturned, and against the unturned panorama shown with
// the same turn: each within the unturned pair's difference (plus the
// source's margin), and a turn the wrong way round, or (dual-lens) a
// degree's error in any angle, clearly beyond. Measured under Mesa, mean
// levels a channel over the window's central disc:
//   dual-lens (Sphere view): unturned pair 8.91; turned 8.19 to 9.12;
//     a degree off 23.5 or more; signs reversed 34 or more.
//   single-lens (half ball): unturned pair 15.76; turned 13.2 to 17.97 (the
//     dome's rim and the black beyond it move through the view); signs
//     reversed 34.9 or more; a degree off only about 1.3 levels more than
//     right, within the pair's own difference, so not checked.
TEST_P(TurnedCameraPhoto, ATurnedCameraViewShowsWhatTheTurnedPanoramaShows) {
  const double unturned = UnturnedDifference(source.yawOffset);
  const double bound = unturned + source.margin;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "turn " << stitch::view_angles_text(c.turn));
    const float pitch = source.basePitch + c.pitch;
    const std::vector<unsigned char> live = camera.Draw(c.turn, c.yaw + source.yawOffset, pitch);
    const double againstTurnedView = DiscDifference(live, converted.Draw(c.turn, c.yaw, pitch));
    if (&c == kCases) {
      // For looking at: the level guides over the turned camera photo.
      camera.renderer->ShowLevelGuides(true);
      camera.Draw(c.turn, c.yaw + source.yawOffset, pitch);
      testing_support::SaveScreenshot(camera.surface,
                                      QString("level_guides_%1").arg(source.name));
      camera.renderer->ShowLevelGuides(false);
    }
    EXPECT_LT(againstTurnedView, bound);
    const ViewAngles t = c.turn;
    const double reversed =
        DiscDifference(live, converted.Draw({-t.yaw, -t.pitch, -t.roll}, c.yaw, pitch));
    std::printf("turn %s: unturned pair %.2f, turned camera vs turned panorama view %.2f, signs "
                "reversed %.2f",
                stitch::view_angles_text(c.turn).c_str(), unturned, againstTurnedView, reversed);
    EXPECT_GT(reversed, bound);
    if (source.degreeSensitive) {
      double worstWrong = 1e9;
      for (const ViewAngles& wrong : {ViewAngles{t.yaw + 1, t.pitch, t.roll},
                                      ViewAngles{t.yaw, t.pitch + 1, t.roll},
                                      ViewAngles{t.yaw, t.pitch, t.roll + 1},
                                      ViewAngles{t.yaw, t.pitch - 1, t.roll - 1}})
        worstWrong =
            std::min(worstWrong, DiscDifference(live, converted.Draw(wrong, c.yaw, pitch)));
      std::printf(", a degree off at least %.2f", worstWrong);
      EXPECT_GT(worstWrong, bound);
    }
    const std::string orientPanorama = Convert(c.turn);
    if (!orientPanorama.empty()) {
      ViewWindow oriented;
      oriented.Open(kSourcePlain, orientPanorama, panoramaWidth, panoramaWidth / 2, nullptr,
                    nullptr, kViewSphere, 2);
      const double againstOriented = DiscDifference(live, oriented.Draw({}, c.yaw, pitch));
      std::printf(", vs the panorama converted with this orient %.2f", againstOriented);
      EXPECT_LT(againstOriented, bound);
    }
    std::printf("\n");
  }
}

// The pixels the level guides change in a window.
std::vector<bool> GuidePixels(ViewWindow& window, const ViewAngles& turn, float yaw, float pitch) {
  const std::vector<unsigned char> without = window.Draw(turn, yaw, pitch);
  window.renderer->ShowLevelGuides(true);
  const std::vector<unsigned char> with = window.Draw(turn, yaw, pitch);
  window.renderer->ShowLevelGuides(false);
  std::vector<bool> changed(static_cast<std::size_t>(kSide) * kSide);
  for (std::size_t i = 0; i < changed.size(); ++i)
    changed[i] = with[4 * i] != without[4 * i] || with[4 * i + 1] != without[4 * i + 1] ||
                 with[4 * i + 2] != without[4 * i + 2];
  return changed;
}

// Pixels of a with none of b within reach.
int Unmatched(const std::vector<bool>& a, const std::vector<bool>& b, int reach) {
  int unmatched = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (!a[static_cast<std::size_t>(y * kSide + x)]) continue;
      bool found = false;
      for (int dy = -reach; dy <= reach && !found; ++dy)
        for (int dx = -reach; dx <= reach && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < kSide && v < kSide &&
                  b[static_cast<std::size_t>(v * kSide + u)];
        }
      if (!found) ++unmatched;
    }
  return unmatched;
}

// The guides over the camera file lie where they lie over its panorama at
// the same navigation, turned or not: each mesh places the converter's
// horizon and forward by its own axes and radius.
TEST_P(TurnedCameraPhoto, TheLevelGuidesFallWhereThePanoramasDo) {
  for (const Case& c : {kCases[0], kCases[4], Case{{}, 30, 5}}) {
    SCOPED_TRACE(testing::Message() << "turn " << stitch::view_angles_text(c.turn));
    const float pitch = source.basePitch + c.pitch;
    const std::vector<bool> live = GuidePixels(camera, c.turn, c.yaw + source.yawOffset, pitch);
    const std::vector<bool> panoramaGuides = GuidePixels(converted, c.turn, c.yaw, pitch);
    const auto drawn = std::count(live.begin(), live.end(), true);
    EXPECT_GT(drawn, 500);
    // Within two pixels: the spheres are meshes of 2-degree facets.
    EXPECT_EQ(Unmatched(live, panoramaGuides, 2), 0) << "of " << drawn;
    EXPECT_EQ(Unmatched(panoramaGuides, live, 2), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, TurnedCameraPhoto,
    testing::Values(CameraSource{"DualLens", "dual_photo_1920x960_plain.jpg", kSourceDualLens,
                                 kViewSphere, -90, 0, 1.0, true},
                    CameraSource{"SingleLens", "single_photo_1440x1080.jpg", kSourceSingleLens,
                                 kViewHalfball, -90, 35, 3.0, false}),
    [](const testing::TestParamInfo<CameraSource>& test) {
      return std::string(test.param.name);
    });

}  // namespace
