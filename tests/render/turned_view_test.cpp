// The Sphere view of a 2:1 picture turned as the converter's --orient turns
// a panorama, under a real X server with Mesa. The picture is a smooth
// pattern of the direction each texel looks at, steep enough that a degree
// moves its colours by tens of levels; what the window shows is predicted
// here from the convention (stitch/view_rotation.h), the sphere's geometry
// and the view's camera, not from the renderer's matrices.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "render/opengl_render.h"
#include "render/video_control.h"
#include "stitch/view_rotation.h"
#include "support/screenshot.h"
#include "tests/render/view_ray.h"

namespace {

using stitch::ViewAngles;
using view_ray::kDegree;

constexpr int kPanoWidth = 2048;
constexpr int kPanoHeight = 1024;
constexpr int kSide = 400;  // a square window: the viewport is the window
constexpr double kPlainRadius = 0.9;
// Window points whose ray leaves the eye within this angle of the axis:
// well inside the sphere's outline (43.8 degrees from the eye).
constexpr double kCheckedCone = 36 * kDegree;

struct Rgb {
  double r, g, b;
};

// Three crossed waves, one along each axis of the panorama's frame, so that
// every turn moves some channel quickly.
Rgb PatternColour(const stitch::Direction& d) {
  const double k = 6 * M_PI;
  return {128 + 110 * std::sin(k * d.forward + 0.3), 128 + 110 * std::sin(k * d.right),
          128 + 110 * std::sin(k * d.up + 0.7)};
}

// The texel in column c, row r shows the direction through its centre: the
// plain sphere's texture coordinates run from the picture's edges.
QString WritePatternPanorama(const QTemporaryDir& dir) {
  QImage pano(kPanoWidth, kPanoHeight, QImage::Format_RGB888);
  for (int row = 0; row < kPanoHeight; ++row)
    for (int column = 0; column < kPanoWidth; ++column) {
      const double yaw = (column + 0.5) * 360.0 / kPanoWidth - 180.0;
      const double pitch = 90.0 - (row + 0.5) * 180.0 / kPanoHeight;
      const Rgb c = PatternColour(stitch::direction_at(yaw, pitch));
      pano.setPixel(column, row, qRgb(static_cast<int>(std::lround(c.r)),
                                      static_cast<int>(std::lround(c.g)),
                                      static_cast<int>(std::lround(c.b))));
    }
  QString path = dir.filePath("pattern.bmp");
  pano.save(path);
  return path;
}

// The plain sphere's mesh (render/ball_model.cpp): vertex (row k, column l)
// at theta = k pi / 91 from +y, phi = 2 pi l / 180 - pi / 2, textured at
// (l / 180, k / 91); so the picture's centre looks along +z, its top up +y
// and its right (increasing columns) towards -x.
stitch::Direction PanoramaDirectionOfMeshPoint(const view_ray::Vec3& p) {
  const double n = std::sqrt(view_ray::Dot(p, p));
  return {p.z / n, -p.x / n, p.y / n};
}

std::vector<unsigned char> ReadWindow() {
  std::vector<unsigned char> rgba(4 * kSide * kSide);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// A turn to predict with: the rotation that takes the converter's output
// directions to the unturned picture's (view_rotation for the right one).
using SourceTurn = std::function<stitch::Direction(const stitch::Direction&)>;

SourceTurn ByViewRotation(const ViewAngles& angles) {
  const stitch::Rotation v = stitch::view_rotation(angles);
  return [v](const stitch::Direction& e) { return v * e; };
}

// The angles applied the other way round: roll, then pitch, then yaw last
// acting first (R(roll) P(pitch) Y(yaw)).
SourceTurn InWrongOrder(const ViewAngles& angles) {
  const stitch::Rotation r =
      stitch::view_rotation({0, 0, angles.roll}) * stitch::view_rotation({0, angles.pitch, 0}) *
      stitch::view_rotation({angles.yaw, 0, 0});
  return [r](const stitch::Direction& e) { return r * e; };
}

struct Comparison {
  double meanError;  // per channel, levels
  int checked;       // window points
};

class TurnedSphere : public testing::Test {
 protected:
  void SetUp() override {
    surface.setGeometry(0, 0, kSide, kSide);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    renderer =
        std::make_unique<COpenglRender>(&surface, static_cast<unsigned long>(surface.winId()),
                                        static_cast<float>(std::hypot(kSide, kSide)));
    ASSERT_GE(renderer->GlMajorVersion(), 2) << "Mesa gives OpenGL 2.0 or better";
    renderer->ConfigureForSource(kSourcePlain, kPanoWidth, kPanoHeight, nullptr, nullptr);
    ASSERT_EQ(renderer->InitShaders(), kShadersReady);
    renderer->BeginSource(false, kViewSphere);
    ASSERT_EQ(renderer->LoadImageFile(WritePatternPanorama(dir).toStdString()), kImageLoaded);
    renderer->DrawFrame(nullptr);  // binds the sphere
  }

  // Draws the view at (yaw, pitch) of the model, fov 100, with turn, and
  // returns the window's pixels.
  std::vector<unsigned char> Draw(const ViewAngles& turn, float yaw, float pitch) {
    renderer->SetTurn(turn);
    renderer->EditModel(kViewSphere, [&](CShapeModel& sphere) {
      sphere.yaw = yaw;
      sphere.pitch = pitch;
      sphere.fov = 100;
      sphere.yawVelocity = sphere.pitchVelocity = 0;
    });
    renderer->DrawFrame(nullptr);
    return ReadWindow();
  }

  view_ray::View LastView() {
    view_ray::View view{};
    renderer->InspectModel(kViewSphere, [&](const CShapeModel& m) {
      view = {m.eyeZ, m.fov, m.GetPitch(), m.GetYaw(), {0, 0, kSide, kSide}};
    });
    return view;
  }

  // The drawn window against the colours predicted for every fourth window
  // point in the checked cone.
  Comparison Compare(const std::vector<unsigned char>& drawn, const view_ray::View& view,
                     const SourceTurn& turn) {
    double error = 0;
    int checked = 0;
    const double coneCos = std::cos(kCheckedCone);
    for (int py = 0; py < kSide; py += 4)
      for (int px = 0; px < kSide; px += 4) {
        const view_ray::Ray ray = view_ray::ModelRay(view, px, py);
        const double length = std::sqrt(view_ray::Dot(ray.direction, ray.direction));
        const double axisCos =
            -view_ray::Dot(ray.direction, ray.origin) /
            (length * std::sqrt(view_ray::Dot(ray.origin, ray.origin)));
        if (axisCos < coneCos) continue;
        const auto crossing = view_ray::FarCrossing(ray, kPlainRadius);
        if (!crossing) continue;
        const Rgb want = PatternColour(turn(PanoramaDirectionOfMeshPoint(*crossing)));
        const unsigned char* seen = &drawn[4 * (static_cast<std::size_t>(py) * kSide + px)];
        error += std::fabs(seen[0] - want.r) + std::fabs(seen[1] - want.g) +
                 std::fabs(seen[2] - want.b);
        ++checked;
      }
    return {checked ? error / (3.0 * checked) : 1e9, checked};
  }

  QTemporaryDir dir;
  CVideoControl surface{nullptr, render::SurfaceRole::kPlayerWindow};
  std::unique_ptr<COpenglRender> renderer;
};

double MeanFrameDifference(const std::vector<unsigned char>& a,
                           const std::vector<unsigned char>& b) {
  double sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c, ++n) sum += std::abs(a[i + c] - b[i + c]);
  return sum / n;
}

// The centre of an unturned view at model yaw y shows the picture's yaw
// -y or +y; which one is "to the right" is read off the pattern rather
// than assumed.
TEST_F(TurnedSphere, AYawTurnLooksAsTheUnturnedViewNavigatedToTheRight) {
  for (const double yaw : {30.0, 90.0, -120.0}) {
    SCOPED_TRACE(testing::Message() << "yaw " << yaw);
    const std::vector<unsigned char> turned = Draw({yaw, 0, 0}, 0, 0);
    const view_ray::View view = LastView();
    ASSERT_EQ(renderer->State().turnShown, true);
    // The unturned view that shows the picture's yaw at its centre.
    // The model's yaw runs 0..360 (below 0 it jumps to 360).
    const auto modelYaw = [](double y) { return static_cast<float>(std::fmod(y + 360.0, 360.0)); };
    const float plus = modelYaw(yaw), minus = modelYaw(-yaw);
    const std::vector<unsigned char> atPlus = Draw({}, plus, 0);
    const view_ray::View plusView = LastView();
    const Comparison plusFit = Compare(atPlus, plusView, ByViewRotation({}));
    const std::vector<unsigned char> atMinus = Draw({}, minus, 0);
    const Comparison minusFit = Compare(atMinus, LastView(), ByViewRotation({}));
    ASSERT_LT(plusFit.meanError, 3.0) << "the unturned view is drawn as predicted";
    ASSERT_LT(minusFit.meanError, 3.0);
    // Navigated to the right: the view whose centre looks at the picture's
    // direction_at(yaw, 0).
    const auto centre =
        view_ray::FarCrossing(view_ray::ModelRay(plusView, kSide / 2 - 0.5, kSide / 2 - 0.5),
                              kPlainRadius);
    ASSERT_TRUE(centre);
    const stitch::Direction seen = PanoramaDirectionOfMeshPoint(*centre);
    const stitch::Direction want = stitch::direction_at(yaw, 0);
    const bool rightIsPlus = seen.forward * want.forward + seen.right * want.right > 0.999;
    const std::vector<unsigned char>& navigated = rightIsPlus ? atPlus : atMinus;
    const std::vector<unsigned char>& wrongWay = rightIsPlus ? atMinus : atPlus;
    const double difference = MeanFrameDifference(turned, navigated);
    std::printf("yaw %g: turned vs navigated %.3f, vs the other way %.3f levels\n", yaw,
                difference, MeanFrameDifference(turned, wrongWay));
    EXPECT_LT(difference, 0.5);
    EXPECT_GT(MeanFrameDifference(turned, wrongWay), 10.0);
    EXPECT_LT(Compare(turned, view, ByViewRotation({yaw, 0, 0})).meanError, 3.0);
  }
}

struct TurnCase {
  ViewAngles turn;
  float yaw, pitch;  // navigation of the model
};

// Measured under Mesa (llvmpipe), mean error per channel: the right turn
// 0.33 levels; a degree off in any angle 7.4 or more; a wrong sign (or the
// inverse turn) 56 or more, the angles in the wrong order 56. The bound
// lies between.
constexpr double kTurnBound = 3.0;

TEST_F(TurnedSphere, PitchAndRollTurnsShowWhatTheConventionPredicts) {
  const TurnCase cases[] = {{{0, 20, 0}, 0, 0},
                            {{0, 0, 15}, 0, 0},
                            {{0, -35, 0}, 40, 10},
                            {{0, 0, -25}, -30, -15},
                            {{30, -12, 7}, 20, 10}};
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << stitch::view_angles_text(c.turn));
    const std::vector<unsigned char> drawn = Draw(c.turn, c.yaw, c.pitch);
    const view_ray::View view = LastView();
    const Comparison right = Compare(drawn, view, ByViewRotation(c.turn));
    ASSERT_GT(right.checked, 1500);
    EXPECT_LT(right.meanError, kTurnBound);
    struct Wrong {
      const char* what;
      SourceTurn turn;
    };
    const ViewAngles t = c.turn;
    const std::vector<Wrong> wrongs = {
        {"yaw + 1", ByViewRotation({t.yaw + 1, t.pitch, t.roll})},
        {"yaw - 1", ByViewRotation({t.yaw - 1, t.pitch, t.roll})},
        {"pitch + 1", ByViewRotation({t.yaw, t.pitch + 1, t.roll})},
        {"pitch - 1", ByViewRotation({t.yaw, t.pitch - 1, t.roll})},
        {"roll + 1", ByViewRotation({t.yaw, t.pitch, t.roll + 1})},
        {"roll - 1", ByViewRotation({t.yaw, t.pitch, t.roll - 1})},
        {"signs reversed", ByViewRotation({-t.yaw, -t.pitch, -t.roll})},
        {"roll last", InWrongOrder(t)},
        {"inverse", [v = stitch::view_rotation(t)](const stitch::Direction& e) {
           return stitch::transposed(v) * e;
         }}};
    std::printf("turn %s at (%g, %g): right %.3f", stitch::view_angles_text(c.turn).c_str(),
                static_cast<double>(c.yaw), static_cast<double>(c.pitch), right.meanError);
    for (const Wrong& wrong : wrongs) {
      const double error = Compare(drawn, view, wrong.turn).meanError;
      std::printf(", %s %.2f", wrong.what, error);
      // Orders and signs that coincide with the right turn for this case
      // are not wrong for it.
      const bool sameTurn = Compare(drawn, view, wrong.turn).meanError == right.meanError;
      if (!sameTurn) {
        EXPECT_GT(error, kTurnBound) << wrong.what;
      }
    }
    std::printf("\n");
  }
}

// The level guides: where the turned panorama's horizon and forward appear,
// predicted from the sphere's geometry; nothing of them once they are off.
struct GuidePoint {
  double x, y;
};

// The visible points of the output's horizon (every tenth of a degree) and
// of its forward direction, in window coordinates.
std::vector<GuidePoint> PredictedHorizon(const view_ray::View& view) {
  std::vector<GuidePoint> points;
  for (int tenth = 0; tenth < 3600; ++tenth) {
    const stitch::Direction e = stitch::direction_at(tenth / 10.0, 0);
    // Mesh point of the panorama direction e: the inverse of
    // PanoramaDirectionOfMeshPoint.
    const view_ray::Vec3 mesh{-e.right * kPlainRadius, e.up * kPlainRadius,
                              e.forward * kPlainRadius};
    const view_ray::WindowPoint w = view_ray::Project(mesh, view);
    if (w.farWall && w.x >= 0 && w.y >= 0 && w.x < kSide && w.y < kSide)
      points.push_back({w.x, w.y});
  }
  return points;
}

double DistanceToNearest(const std::vector<GuidePoint>& points, double x, double y) {
  double best = 1e9;
  for (const GuidePoint& p : points) best = std::min(best, std::hypot(p.x - x, p.y - y));
  return best;
}

bool Changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int x,
             int y) {
  if (x < 0 || y < 0 || x >= kSide || y >= kSide) return false;
  const std::size_t i = 4 * (static_cast<std::size_t>(y) * kSide + x);
  return a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
}

TEST_F(TurnedSphere, LevelGuidesLieOnTheTurnedHorizonAndCentreAndVanishWhenOff) {
  struct Case {
    ViewAngles turn;
    float yaw, pitch;
  };
  const Case cases[] = {{{30, -12, 7}, 20, 10}, {{0, 0, 0}, 0, -25}, {{-60, 25, -10}, 300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << stitch::view_angles_text(c.turn) << " at "
                                    << c.yaw << ", " << c.pitch);
    const std::vector<unsigned char> plain = Draw(c.turn, c.yaw, c.pitch);
    renderer->ShowLevelGuides(true);
    const std::vector<unsigned char> guided = Draw(c.turn, c.yaw, c.pitch);
    ASSERT_TRUE(renderer->State().levelGuides);
    testing_support::SaveScreenshot(
        surface, QString("level_guides_%1").arg(static_cast<int>(&c - cases)));
    renderer->ShowLevelGuides(false);
    const std::vector<unsigned char> again = Draw(c.turn, c.yaw, c.pitch);
    EXPECT_EQ(again, plain) << "nothing of the guides is left once they are off";

    const view_ray::View view = LastView();
    const std::vector<GuidePoint> horizon = PredictedHorizon(view);
    ASSERT_GT(horizon.size(), 300u) << "the horizon crosses the window";
    GuidePoint forward{};
    {
      const view_ray::WindowPoint w = view_ray::Project({0, 0, kPlainRadius}, view);
      forward = {w.x, w.y};
    }
    const std::vector<GuidePoint> centre{forward};
    // Every changed pixel lies on a guide: within the edge's half width
    // (and the mark's reach round forward) of where the guides belong.
    int changed = 0, stray = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        if (!Changed(plain, guided, x, y)) continue;
        ++changed;
        const double onHorizon = DistanceToNearest(horizon, x + 0.5, y + 0.5);
        const double nearCentre = DistanceToNearest(centre, x + 0.5, y + 0.5);
        if (onHorizon > 2.5 && nearCentre > 20) ++stray;
      }
    EXPECT_GT(changed, 600);
    EXPECT_EQ(stray, 0) << "of " << changed << " changed pixels";
    // And the whole visible horizon is drawn: a changed pixel within a
    // pixel of every predicted point.
    int missed = 0;
    for (std::size_t i = 0; i < horizon.size(); i += 10) {
      const int px = static_cast<int>(horizon[i].x), py = static_cast<int>(horizon[i].y);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) found = Changed(plain, guided, px + dx, py + dy);
      if (!found) ++missed;
    }
    EXPECT_EQ(missed, 0);
    // The mark round forward: a ring of light pixels about its centre, the
    // centre itself left as the picture shows it.
    int ringChanged = 0;
    for (int angle = 0; angle < 360; angle += 30) {
      bool found = false;
      for (double r = 2; r <= 14 && !found; r += 0.5)
        found = Changed(plain, guided,
                        static_cast<int>(forward.x + r * std::cos(angle * kDegree)),
                        static_cast<int>(forward.y + r * std::sin(angle * kDegree)));
      if (found) ++ringChanged;
    }
    EXPECT_EQ(ringChanged, 12) << "the mark surrounds forward at ("
                               << forward.x << ", " << forward.y << ")";
  }
}

}  // namespace
