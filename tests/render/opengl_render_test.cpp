// The renderer on a real window under a real X server with Mesa: it draws a
// generated panorama whose pixels encode their own texture coordinates
// (red = u, green = v), so the colour read back at the window centre tells
// which point of the panorama the view looks at.
#include "render/opengl_render.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/messages.h"
#include "render/video_surface_messages.h"
#include "render/video_control.h"
#include "support/frame_drawn_counter.h"
#include "tests/render/current_context.h"

namespace {

// Two to one, the shape for which a source without lens maps gets its sphere and tile meshes; a
// plain 16:9 picture gets none, and the views here would have nothing to show.
constexpr int kPanoWidth = 1024;
constexpr int kPanoHeight = 512;

// Red = u and green = v in 1/255 steps; blue marks "a picture was drawn".
QString WriteCodedPanorama(const QTemporaryDir& dir) {
  QImage pano(kPanoWidth, kPanoHeight, QImage::Format_RGB888);
  // Row 0 is the top of the picture, so v = 0 lies there. The division truncates: x = 512 gives
  // 512 * 255 / 1023 = 127, so about four neighbouring columns share one red level.
  for (int y = 0; y < kPanoHeight; ++y)
    for (int x = 0; x < kPanoWidth; ++x)
      pano.setPixel(x, y, qRgb(x * 255 / (kPanoWidth - 1), y * 255 / (kPanoHeight - 1), 200));
  // BMP keeps the pixels exactly; a lossy format would blur the coordinates they carry. The name
  // is fixed, so a second call in the same directory writes over the first file.
  QString path = dir.filePath("coded.bmp");
  pano.save(path);
  return path;
}

// u wraps around: 0 and 255 are the same longitude.
double ULevelDistance(double a, double b) {
  // Levels 2 and 253 differ by 251 directly but by 255 - 251 = 4 across the seam, and the shorter
  // way counts.
  double d = std::fabs(a - b);
  return std::min(d, 255 - d);
}

// The channels are int so that a failed check prints a number; an unsigned char would be streamed
// as a character.
struct Rgb {
  int r, g, b;
};

// Reads from whatever context is current on this thread, so it belongs after a DrawFrame that left
// the renderer's context current. The buffer starts at zero: if nothing is read, blue is 0 and the
// checks for 200 fail.
Rgb CentrePixel(int width, int height) {
  unsigned char p[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// The texture coordinates of the mesh vertex nearest to the direction the
// window centre sees: the eye looks through the origin along +z, so the
// point is the model's rotation undone on (0, 0, 1).
void ExpectedUv(const CShapeModel& model, double pitchDeg, double yawDeg, double* u, double* v) {
  const double rad = M_PI / 180.0;
  // Undo Rx(pitch): rotate (0,0,1) by -pitch about x.
  double x = 0, y = std::sin(pitchDeg * rad), z = std::cos(pitchDeg * rad);
  // Undo Ry(yaw): rotate by -yaw about y.
  const double c = std::cos(-yawDeg * rad), s = std::sin(-yawDeg * rad);
  // Both results need the old x and z, hence the two temporaries. Yaw 90 with pitch 0 has s = -1
  // and turns (0, 0, 1) into (-1, 0, 0).
  const double rx = c * x + s * z, rz = -s * x + c * z;
  x = rx;
  z = rz;
  // Below any cosine, so the first usable vertex is taken. A mesh without vertices leaves *u and
  // *v untouched, which is why callers set them to 0 first.
  double best = -2;
  const size_t vertices = model.positions.size() / 3;
  for (size_t i = 0; i < vertices; ++i) {
    const double p[3] = {model.positions[3 * i], model.positions[3 * i + 1],
                         model.positions[3 * i + 2]};
    // Dividing by the length compares directions alone, whatever the radius of the mesh; a vertex
    // at the origin has no direction and would divide by zero.
    const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (n == 0) continue;
    const double dot = (p[0] * x + p[1] * y + p[2] * z) / n;
    // The comparison is strict, so among vertices in the same direction the first one stays. At
    // the seam that may be either end of u, which ULevelDistance evens out.
    if (dot > best) {
      best = dot;
      *u = model.uvA[2 * i];
      *v = model.uvA[2 * i + 1];
    }
  }
}

// Tests call Show first, then OpenStill, then DrawFrame, and read pixels or GL state after that.
// The renderer is declared last and so destroyed first, while the window it draws to still exists.
class Renderer : public testing::Test {
 protected:
  void Show(int width, int height) {
    surface.setGeometry(0, 0, width, height);
    surface.show();
    // A failed ASSERT here leaves Show, not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    // winId() gives the native window the renderer draws to, and the last argument is the window's
    // diagonal in pixels, 565.7 for 400 x 400.
    renderer = std::make_unique<COpenglRender>(
        &surface, static_cast<unsigned long>(surface.winId()),
        static_cast<float>(std::hypot(width, height)));
    ASSERT_GE(renderer->GlMajorVersion(), 2) << "Mesa gives OpenGL 2.0 or better";
  }

  // The uv a model shows at the centre for its drawn angles.
  void ExpectedCentreUv(int mode, bool upsideDown, double* u, double* v) {
    // Call it after DrawFrame: the frame's Tick may normalise or clamp the angles, and the
    // comparison needs the ones that were drawn. Turned upside down, the yaw is drawn mirrored,
    // hence the sign.
    renderer->InspectModel(mode, [&](const CShapeModel& m) {
      ExpectedUv(m, m.GetPitch(), upsideDown ? -m.GetYaw() : m.GetYaw(), u, v);
    });
  }

  // Follows the order in which a source is opened: models first, then the context and shaders,
  // then the view mode, then the picture. The two null pointers stand where a camera source passes
  // its lens maps.
  void OpenStill(int mode) {
    renderer->ConfigureForSource(0, kPanoWidth, kPanoHeight, nullptr, nullptr);
    ASSERT_EQ(renderer->InitShaders(), kShadersReady);
    renderer->BeginSource(false, mode);
    ASSERT_EQ(renderer->LoadImageFile(WriteCodedPanorama(dir).toStdString()), kImageLoaded);
  }

  QTemporaryDir dir;
  CVideoControl surface{nullptr, render::SurfaceRole::kPlayerWindow};
  std::unique_ptr<COpenglRender> renderer;
};

TEST_F(Renderer, SphereShowsTheDirectionOfYawAndPitchAtTheCentre) {
  Show(400, 400);
  OpenStill(kViewSphere);
  struct Case {
    float yaw, pitch;
    bool upsideDown;
  };
  // The yaws and pitches are tried one at a time; the last case combines both while turned over,
  // where a wrong sign or order of rotation would show.
  const Case cases[] = {{0, 0, false},  {90, 0, false}, {180, 0, false}, {0, 45, false},
                        {0, -45, false}, {90, 0, true},  {30, 20, true}};
  for (const Case& c : cases) {
    renderer->SetUpsideDown(c.upsideDown);
    // Set after SetUpsideDown, because turning over changes the pitch itself. The pitch assigned
    // here replaces that value and so has to contain the half turn: 20 becomes 200.
    renderer->EditModel(kViewSphere, [&](CShapeModel& sphere) {
      sphere.yaw = c.yaw;
      sphere.pitch = c.pitch + (c.upsideDown ? 180.0f : 0.0f);
      // A remaining glide would move the angles during the frame.
      sphere.yawVelocity = sphere.pitchVelocity = 0;
    });
    renderer->DrawFrame(nullptr);
    double u = 0, v = 0;
    ExpectedCentreUv(kViewSphere, c.upsideDown, &u, &v);
    Rgb seen = CentrePixel(400, 400);
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch
                                    << (c.upsideDown ? " upside down" : ""));
    // Blue is 200 all over the panorama, so this separates a missing picture from a wrong
    // direction.
    EXPECT_NEAR(seen.b, 200, 3) << "the panorama is drawn";
    // Four levels of red are 4 / 255 of a full turn, about 5.6 degrees, which leaves room for the
    // nearest vertex not lying exactly at the centre. Green needs no wrap, since v ends at the
    // poles.
    EXPECT_LE(ULevelDistance(seen.r, u * 255), 4) << seen.r << " vs " << u * 255;
    EXPECT_NEAR(seen.g, v * 255, 4);
    renderer->SetUpsideDown(false);
  }
}

TEST_F(Renderer, TurningByNinetyDegreesMovesAQuarterOfThePanorama) {
  Show(400, 400);
  OpenStill(kViewSphere);
  auto centreU = [&](float yaw) {
    renderer->EditModel(kViewSphere, [&](CShapeModel& sphere) {
      sphere.yaw = yaw;
      sphere.pitch = 0;
    });
    renderer->DrawFrame(nullptr);
    return CentrePixel(400, 400).r / 255.0;
  };
  // The differences below are taken without the wrap, so the three yaws must not have the seam
  // between them: a quarter turn across it would read as 0.75.
  const double u0 = centreU(45), u90 = centreU(135), u180 = centreU(225);
  EXPECT_NEAR(std::fabs(u90 - u0), 0.25, 0.02);
  EXPECT_NEAR(std::fabs(u180 - u0), 0.5, 0.02);
}

TEST_F(Renderer, TileViewIsAFixedEightyDegreeView) {
  Show(400, 400);
  OpenStill(kViewTile);
  renderer->DrawFrame(nullptr);
  const RenderState state = renderer->State();
  EXPECT_EQ(state.currentMode, kViewTile);
  // With both limits at 80 a clamped zoom has nowhere to go.
  EXPECT_FLOAT_EQ(state.current.fov, 80.0f);
  EXPECT_FLOAT_EQ(state.current.minFov, 80.0f);
  EXPECT_FLOAT_EQ(state.current.maxFov, 80.0f);
  double u = 0, v = 0;
  ExpectedCentreUv(kViewTile, false, &u, &v);
  Rgb seen = CentrePixel(400, 400);
  // Compared without the wrap, so this relies on the tile's starting direction lying away from the
  // seam.
  EXPECT_NEAR(seen.r, u * 255, 4);
  EXPECT_NEAR(seen.g, v * 255, 4);
}

TEST_F(Renderer, ViewportIsASquareOfTheLongerSideOrTheDomeStrip) {
  struct Case {
    int width, height, mode;
    bool upsideDown;
    int viewport[4];
  };
  // For 1000 x 500 the square has side 1000 and starts at (500 - 1000) / 2 = -250. The dome takes
  // the full width and twice the height; upright it starts one window height below the window,
  // turned over at 0.
  const Case cases[] = {
      {1000, 500, kViewSphere, false, {0, -250, 1000, 1000}},
      {1000, 500, kViewTile, false, {0, -250, 1000, 1000}},
      {500, 1000, kViewSphere, false, {-250, 0, 1000, 1000}},
      {800, 600, kViewIndome, false, {0, -600, 800, 1200}},
      {800, 600, kViewIndome, true, {0, 0, 800, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << c.mode);
    // Hidden first, so that Show waits for a fresh exposure at the new size.
    surface.hide();
    Show(c.width, c.height);
    OpenStill(c.mode);
    renderer->SetUpsideDown(c.upsideDown);
    renderer->DrawFrame(nullptr);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], c.viewport[i]) << "component " << i;
    // Assigning a new renderer in Show would build it while the old one still held the same
    // window; the reset ends the old one first.
    renderer.reset();
  }
}

using testing_support::FrameDrawnCounter;

TEST_F(Renderer, InitShadersTwiceKeepsTheContextAndEachFramePostsFrameDrawn) {
  Show(300, 300);
  OpenStill(kViewSphere);
  const void* context = CurrentGlContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(renderer->InitShaders(), kShadersReady);
  EXPECT_EQ(renderer->InitShaders(), kShadersReady);
  EXPECT_EQ(CurrentGlContext(), context) << "no new context";

  // Installed after the picture is opened, so the count covers just the two draws below. A sent
  // event would reach the filter inside DrawFrame; a posted one waits for processEvents, and two
  // draws must give two events, not one merged.
  FrameDrawnCounter counter;
  surface.installEventFilter(&counter);
  renderer->DrawFrame(nullptr);
  renderer->DrawFrame(nullptr);
  EXPECT_EQ(counter.count, 0) << "posted, not sent";
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.count, 2);
}

TEST_F(Renderer, ABrokenShaderIsReportedAndNothingIsDrawn) {
  Show(300, 300);
  renderer->ConfigureForSource(0, kPanoWidth, kPanoHeight, nullptr, nullptr);
  // Has to come before InitShaders, which compiles the sources.
  renderer->SetShaderSourcesForTesting(nullptr, "void main() { this is not GLSL }\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(renderer->InitShaders(), kShadersBuildFailed);
  std::string printed = testing::internal::GetCapturedStdout();
  // This line shows that a context was created before the build failed, so the null context
  // checked below has really been given up.
  EXPECT_NE(printed.find("Status: Using GL "), std::string::npos);
  EXPECT_NE(printed.find("COpenglRender::InitShader[Fragment]:"), std::string::npos) << printed;
  EXPECT_FALSE(renderer->State().initialised);
  EXPECT_EQ(CurrentGlContext(), nullptr) << "the context is released";

  FrameDrawnCounter counter;
  surface.installEventFilter(&counter);
  renderer->DrawFrame(nullptr);
  // Delivers whatever was posted; without it a count of 0 would prove nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.count, 0);
}

TEST_F(Renderer, ImagesLoadAsPaddedBgrRowsOrFailWithTheirCodes) {
  Show(200, 200);
  EXPECT_EQ(renderer->LoadImageFile(""), kImageNoPath);
  testing::internal::CaptureStdout();
  EXPECT_EQ(renderer->LoadImageFile(dir.filePath("missing.jpg").toStdString()), kImageLoadFailed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "load file[" + dir.filePath("missing.jpg").toStdString() + "] failed.\n");

  // Three pixels of three bytes make a 9-byte row, which needs 3 bytes of padding to reach a
  // multiple of four. The width reported must still be 3. No shaders are built here: loading works
  // without them.
  QImage odd(3, 2, QImage::Format_RGB888);
  odd.fill(qRgb(10, 20, 30));
  odd.setPixel(0, 0, qRgb(255, 0, 0));
  QString path = dir.filePath("odd.bmp");
  ASSERT_TRUE(odd.save(path));
  EXPECT_EQ(renderer->LoadImageFile(path.toStdString()), kImageLoaded);
  EXPECT_EQ(renderer->State().textureWidth, 3);
  EXPECT_EQ(renderer->State().textureHeight, 2);
}

// A camera photo's lens maps are measured on the frame as stored; an Exif
// orientation (a phone's, or a camera held sideways) must not turn it.
TEST_F(Renderer, ImagesKeepTheirStoredOrientation) {
  Show(200, 200);
  // The sides differ, so a turned picture would report 20 x 40.
  QImage wide(40, 20, QImage::Format_RGB888);
  wide.fill(qRgb(10, 20, 30));
  const QString path = dir.filePath("turned.jpg");
  ASSERT_TRUE(wide.save(path));
  // Needs exiftool on the path. With -n the 6 is written as the raw tag value, and the quotes keep
  // a path with spaces in one piece.
  ASSERT_EQ(std::system(("exiftool -q -overwrite_original -n -Orientation=6 '" +
                         path.toStdString() + "'")
                            .c_str()),
            0);
  // Proves that the tag is in the file; without it the sizes below would pass even if the loader
  // obeyed orientations.
  ASSERT_EQ(QImageReader(path).transformation(), QImageIOHandler::TransformationRotate90)
      << "the file says: turn it";
  EXPECT_EQ(renderer->LoadImageFile(path.toStdString()), kImageLoaded);
  EXPECT_EQ(renderer->State().textureWidth, 40);
  EXPECT_EQ(renderer->State().textureHeight, 20);
}

// A still image does not change between its redraws (every 25 ms): it goes
// to the texture once per context, and again only when another is loaded.
TEST_F(Renderer, AStillImageIsUploadedOncePerLoad) {
  Show(300, 300);
  OpenStill(kViewSphere);
  for (int redraw = 0; redraw < 4; ++redraw) renderer->DrawFrame(nullptr);
  EXPECT_EQ(renderer->Statistics().framesDrawn, 4u);
  EXPECT_EQ(renderer->Statistics().textureUploads, 1u);
  const Rgb first = CentrePixel(300, 300);
  EXPECT_NEAR(first.b, 200, 3) << "the later redraws still show the image";

  // Same path and same pixels, yet a new load: the upload follows the call to LoadImageFile, not a
  // comparison of contents.
  ASSERT_EQ(renderer->LoadImageFile(WriteCodedPanorama(dir).toStdString()), kImageLoaded);
  renderer->DrawFrame(nullptr);
  renderer->DrawFrame(nullptr);
  EXPECT_EQ(renderer->Statistics().textureUploads, 2u);

  // A new context starts without the texture.
  renderer->ReleaseShaders();
  ASSERT_EQ(renderer->InitShaders(), kShadersReady);
  renderer->DrawFrame(nullptr);
  // One upload for each of the two loads and one for the new context. The picture was not loaded
  // again, so the renderer must still hold its pixels.
  EXPECT_EQ(renderer->Statistics().textureUploads, 3u);
  EXPECT_NEAR(CentrePixel(300, 300).b, 200, 3);
}

}  // namespace
