// A single-lens camera's photo drawn on the dome views and on the layer,
// under a real X server with Mesa. The photo comes from the camera
// simulator with its smooth scene (hue follows the longitude, lightness the
// latitude), and the colour read back at chosen window points must be the
// colour the simulator says the scene has in the direction each point
// shows. That direction is worked out here from the mesh geometry and the
// view's camera and rotations, not from the renderer's matrices.
#include "render/opengl_render.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/video_control.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"
#include "tests/render/view_ray.h"
#include "tests/stitch/sim_test_support.h"

namespace {

constexpr char kPhoto[] = "single_photo_smooth.jpg";
constexpr int kSide = 400;  // a square window: the viewport is the window
constexpr int kGridStep = 16;
constexpr double kDegree = sim_test::kPi / 180;
constexpr double kColumnStep = sim_test::kStep;  // 2 degrees a map column

// Per channel, out of 255. The photo is JPEG at quality 98 of a scene with
// no edges, the texture is sampled bilinearly half a texel off the map's
// pixel positions, and the mesh interpolates the map linearly between
// 2-degree vertices: under Mesa the drawn colours differ from the scene's
// by under 1 level on average and by 3 at worst. One map column (2 degrees
// of hue) moves a channel by 4 to 9 levels where the chosen points lie.
constexpr int kTolerance = 4;

// Points are taken 20 to 90 degrees from the lens axis: nearer the axis the
// hue turns quickly across a few pixels; beyond 90 degrees JPEG blocks
// touch the black outside the image circle.
constexpr double kNearestPol = 20 * kDegree;
constexpr double kFarthestPol = 90 * kDegree;

// The view's camera (tests/render/view_ray.h).
using view_ray::ModelRay;
using view_ray::Ray;
using view_ray::View;

// A direction in the lens's own frame, the simulator's convention: pol
// from the axis, lon around it in the image plane (x right, y down).
struct LensDirection {
  double pol, lon;
};

// The dome is the unit sphere's cap around +y, vertex (row k, column l) at
// theta = 2k degrees from +y and phi = 2l - 90 degrees, showing lens map
// point (k, l): pol 2k, lon 270 - 2l degrees, so lon = 180 degrees - phi.
// The eye is outside the sphere and front faces are culled, so what a ray
// shows is its far crossing.
std::optional<LensDirection> DomeDirection(const Ray& ray) {
  const std::optional<view_ray::Vec3> p = view_ray::FarCrossing(ray, 1.0);
  if (!p) return std::nullopt;
  return LensDirection{std::acos(std::clamp(p->y, -1.0, 1.0)),
                       sim_test::kPi - std::atan2(p->z, p->x)};
}

// The layer lies in the plane z = 0: two strips from x = +0.465 (column 0)
// to -0.465 (column 90); the lower strip (y -0.4875..0) shows map rows
// 9..48 of columns 0..90, the upper one (y 0..0.4875) rows 9..48 of
// columns 90..180. Rows and columns are those of the map the layer holds
// now: shifted by shiftColumns (column c shows column c + shift), and, when
// turned over, given a half turn (row r, column c shows 48 - r, 180 - c).
std::optional<LensDirection> LayerDirection(const Ray& ray, int shiftColumns, bool upsideDown) {
  if (ray.direction.z == 0) return std::nullopt;
  const double t = -ray.origin.z / ray.direction.z;
  const double x = ray.origin.x + t * ray.direction.x;
  const double y = ray.origin.y + t * ray.direction.y;
  // Not at the strips' ends, nor where they meet at y = 0.
  if (std::fabs(x) > 0.45 || std::fabs(y) < 0.01 || std::fabs(y) > 0.48) return std::nullopt;
  double column = 45 - x * 90 / 0.93 + (y > 0 ? 90 : 0);
  double row = y < 0 ? 48 + 80 * y : 9 + 80 * y;
  if (upsideDown) {
    row = 48 - row;
    column = 180 - column;
  }
  column += shiftColumns;
  return LensDirection{row * kColumnStep, 270 * kDegree - column * kColumnStep};
}

struct Rgb {
  int r, g, b;
};

int Difference(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

struct Sample {
  int px, py;
  LensDirection direction;
  Rgb seen;
  Rgb truth;
  Rgb truthColumnBefore;  // the scene one map column to either side
  Rgb truthColumnAfter;
};

Rgb ToRgb(const sim_test::Truth& t) { return {t.r, t.g, t.b}; }

// The simulator's scene colours for each sample's direction and the
// directions one map column to either side.
void AskSimulator(std::vector<Sample>& samples) {
  std::vector<sim_test::Vertex> directions;
  for (const Sample& s : samples)
    for (double offset : {0.0, -kColumnStep, kColumnStep})
      directions.push_back({1, 0, 0, s.direction.pol, s.direction.lon + offset});
  const std::vector<sim_test::Truth> truths =
      sim_test::simulator_truth(sim_test::made_with(kPhoto), directions);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].truth = ToRgb(truths[3 * i]);
    samples[i].truthColumnBefore = ToRgb(truths[3 * i + 1]);
    samples[i].truthColumnAfter = ToRgb(truths[3 * i + 2]);
  }
}

class DomeFromPhoto : public testing::Test {
 protected:
  void SetUp() override {
    photo = sim_test::media(kPhoto);
    const QSize size = QImageReader(QString::fromStdString(photo)).size();
    ASSERT_TRUE(size.isValid()) << photo;
    map = std::make_unique<stitch::LensMap>();
    const int built = stitch::build_single_lens_map_from_photo(photo.c_str(), size.width(),
                                                               size.height(), map.get());
    ASSERT_TRUE(built == stitch::kMapsBuilt || built == stitch::kMapsBuiltChanged) << built;

    surface.setGeometry(0, 0, kSide, kSide);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    renderer =
        std::make_unique<COpenglRender>(&surface, static_cast<unsigned long>(surface.winId()),
                                        static_cast<float>(std::hypot(kSide, kSide)));
    ASSERT_GE(renderer->GlMajorVersion(), 2) << "Mesa gives OpenGL 2.0 or better";
    renderer->ConfigureForSource(1, size.width(), size.height(), map.get(), nullptr);
    ASSERT_EQ(renderer->InitShaders(), kShadersReady);
    ASSERT_EQ(renderer->LoadImageFile(photo), kImageLoaded);
  }

  // The first draw binds the mode's mesh (and puts the inside view at its
  // start), so the cases set their angles after it.
  void ShowMode(int mode) {
    renderer->SetViewMode(mode);
    renderer->DrawFrame(nullptr);
  }

  // The view the last draw used: the model's state after its Tick, the
  // yaw mirrored when turned over, and the viewport of the mode.
  View LastView(int mode) {
    const bool upsideDown = renderer->State().upsideDown;
    View view{};
    renderer->InspectModel(mode, [&](const CShapeModel& m) {
      const double yaw = upsideDown ? -m.GetYaw() : m.GetYaw();
      view = {m.eyeZ, m.fov, m.GetPitch(), yaw, {0, 0, kSide, kSide}};
    });
    // The dome seen from inside fills twice the window's height and shows
    // its upper half (its lower half when turned over).
    if (mode == kViewIndome) {
      view.viewport[1] = upsideDown ? 0 : -kSide;
      view.viewport[3] = 2 * kSide;
    }
    return view;
  }

  std::vector<Rgb> ReadWindow() {
    std::vector<unsigned char> rgba(4 * kSide * kSide);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Rgb> pixels(kSide * kSide);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
    return pixels;
  }

  // Samples a grid of window points whose direction lies in the checked
  // band, with what was drawn there and the simulator's colours.
  template <typename DirectionOf>
  std::vector<Sample> SampleWindow(const View& view, DirectionOf directionOf) {
    const std::vector<Rgb> pixels = ReadWindow();
    std::vector<Sample> samples;
    for (int py = kGridStep / 2; py < kSide; py += kGridStep) {
      for (int px = kGridStep / 2; px < kSide; px += kGridStep) {
        const std::optional<LensDirection> d = directionOf(ModelRay(view, px, py));
        if (!d || d->pol < kNearestPol || d->pol > kFarthestPol) continue;
        samples.push_back(
            {px, py, *d, pixels[static_cast<std::size_t>(py * kSide + px)], {}, {}, {}});
      }
    }
    AskSimulator(samples);
    return samples;
  }

  std::string photo;
  std::unique_ptr<stitch::LensMap> map;
  CVideoControl surface{nullptr, render::SurfaceRole::kPlayerWindow};
  std::unique_ptr<COpenglRender> renderer;
};

// Every sample shows its direction's colour; and over all samples the
// drawing matches its own directions at least three times better than
// those one map column to either side, so the points are not so few or so
// flat that a map shifted by a column would pass.
void ExpectSceneColours(const std::vector<Sample>& samples) {
  ASSERT_GE(samples.size(), 40u) << "the view shows the checked band";
  double error = 0, errorBefore = 0, errorAfter = 0;
  for (const Sample& s : samples) {
    const int difference = Difference(s.seen, s.truth);
    EXPECT_LE(difference, kTolerance)
        << "window point (" << s.px << ", " << s.py << "), pol " << s.direction.pol / kDegree
        << ", lon " << s.direction.lon / kDegree << ": drawn " << s.seen.r << " " << s.seen.g << " "
        << s.seen.b << ", scene " << s.truth.r << " " << s.truth.g << " " << s.truth.b;
    error += difference;
    errorBefore += Difference(s.seen, s.truthColumnBefore);
    errorAfter += Difference(s.seen, s.truthColumnAfter);
  }
  const auto n = static_cast<double>(samples.size());
  EXPECT_GT(errorBefore, 3 * error) << "mean error " << error / n;
  EXPECT_GT(errorAfter, 3 * error) << "mean error " << error / n;
}

TEST_F(DomeFromPhoto, HalfballShowsTheSceneInEveryDirection) {
  ShowMode(kViewHalfball);
  struct Case {
    float yaw, pitch;
    bool upsideDown;
  };
  // The start view (pitch 90: looking into the dome along its axis), turned
  // and tilted, and turned over.
  const Case cases[] = {{0, 90, false},    {90, 90, false}, {200, 60, false},
                        {-40, 120, false}, {0, 90, true},   {70, 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch
                                    << (c.upsideDown ? " turned over" : ""));
    renderer->SetUpsideDown(c.upsideDown);
    renderer->EditModel(kViewHalfball, [&](CShapeModel& dome) {
      dome.yaw = c.yaw;
      dome.pitch = c.pitch + (c.upsideDown ? 180.0f : 0.0f);
    });
    renderer->DrawFrame(nullptr);
    ASSERT_EQ(renderer->State().currentMode, kViewHalfball);
    ExpectSceneColours(SampleWindow(LastView(kViewHalfball), DomeDirection));
    renderer->SetUpsideDown(false);
  }
}

TEST_F(DomeFromPhoto, IndomeShowsTheSceneInEveryDirection) {
  ShowMode(kViewIndome);
  struct Case {
    float yaw, pitch;
    bool upsideDown;
  };
  const Case cases[] = {{0, 30, false}, {135, 60, false}, {-100, 10, false}, {45, 150, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch
                                    << (c.upsideDown ? " turned over" : ""));
    renderer->SetUpsideDown(c.upsideDown);
    renderer->EditModel(kViewIndome, [&](CShapeModel& dome) {
      dome.yaw = c.yaw;
      dome.pitch = c.pitch;
    });
    renderer->DrawFrame(nullptr);
    ASSERT_EQ(renderer->State().currentMode, kViewIndome);
    ASSERT_FLOAT_EQ(renderer->State().current.pitch, c.pitch) << "within the view's limits";
    ExpectSceneColours(SampleWindow(LastView(kViewIndome), DomeDirection));
    renderer->SetUpsideDown(false);
  }
}

TEST_F(DomeFromPhoto, LayerShowsTheSceneAsItsMapIsShiftedAndTurnedOver) {
  ShowMode(kViewLayer);
  struct Case {
    float yaw;  // map columns this frame shifts by
    bool upsideDown;
  };
  // The shifts add up; turned over, the map turns a half turn and the
  // shift runs the other way.
  const Case cases[] = {{0, false}, {20, false}, {-55, false}, {0, true}, {30, true}, {0, false}};
  int shift = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.yaw << (c.upsideDown ? " turned over" : ""));
    renderer->SetUpsideDown(c.upsideDown);
    renderer->EditModel(kViewLayer, [&](CShapeModel& layer) { layer.yaw = c.yaw; });
    renderer->DrawFrame(nullptr);
    ASSERT_EQ(renderer->State().currentMode, kViewLayer);
    shift += c.upsideDown ? -static_cast<int>(c.yaw) : static_cast<int>(c.yaw);
    const bool upsideDown = c.upsideDown;
    ExpectSceneColours(SampleWindow(LastView(kViewLayer), [&](const Ray& ray) {
      return LayerDirection(ray, shift, upsideDown);
    }));
  }
}

}  // namespace
