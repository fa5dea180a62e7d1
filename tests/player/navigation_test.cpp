// View navigation driven by real mouse events on the video surface of a
// player core that shows a still image under Xvfb with Mesa. The surface's
// parent queues the input as the player window does; each RenderTick is one
// frame, as the still-image timer would run it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dialog_service.h"
#include "platform/messages.h"
#include "platform/tick_count.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "render/video_control.h"
#include "render/video_surface_messages.h"

namespace {

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kSim = NIVARO_SIM_MEDIA_DIR;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
const float kDiagonal = std::sqrt(static_cast<float>(kWidth * kWidth + kHeight * kHeight));
const QPoint kCentre(kWidth / 2, kHeight / 2);

// The player window's share of navigation: the three queue messages go to
// the core; everything else is recorded.
class PlayerWindowStandIn : public QWidget, public platform::MessageTarget {
 public:
  // The core is made after the window, as the window's host needs it.
  void Attach(CMediaPlayer* core) { core_ = core; }
  struct Received {
    unsigned message;
    platform::LParam lParam;
  };
  std::vector<Received> received;

  int Count(unsigned message) const {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [&](const Received& r) { return r.message == message; }));
  }

  platform::LResult WindowProc(unsigned message, platform::WParam,
                               platform::LParam lParam) override {
    switch (message) {
      case render::UM_VIEW_DRAG:
        if (const render::ViewVector* amount = render::UM_VIEW_DRAG.Unpack(lParam))
          core_->QueueDrag(amount->x, amount->y);
        break;
      case render::UM_VIEW_FLING:
        if (const render::ViewVector* speed = render::UM_VIEW_FLING.Unpack(lParam))
          core_->QueueFling(speed->x, speed->y);
        break;
      case render::UM_VIEW_ZOOM:
        core_->QueueZoom(lParam);
        break;
      default:
        break;
    }
    received.push_back({message, lParam});
    return 0;
  }

 protected:
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }

 private:
  CMediaPlayer* core_ = nullptr;
};

// Red = u and green = v of the panorama in 1/255 steps, blue marks "drawn".
QString WriteCodedPanorama(const QTemporaryDir& dir) {
  QImage pano(800, 400, QImage::Format_RGB888);
  for (int y = 0; y < pano.height(); ++y)
    for (int x = 0; x < pano.width(); ++x)
      pano.setPixel(x, y, qRgb(x * 255 / (pano.width() - 1), y * 255 / (pano.height() - 1), 200));
  QString path = dir.filePath("coded.bmp");
  pano.save(path);
  return path;
}

struct Rgb {
  int r, g, b;
};

// A pixel of the frame just drawn, from the renderer's context (current on
// this thread for a still); x, y from the top left of the surface.
Rgb PixelAt(int x, int y) {
  unsigned char p[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// u wraps around: levels 0 and 255 are the same longitude.
int ULevelDistance(int a, int b) {
  const int d = std::abs(a - b);
  return std::min(d, 255 - d);
}

QWheelEvent WheelEvent(QPoint angleDelta) {
  return QWheelEvent(QPointF(kCentre), QPointF(kCentre), QPoint(), angleDelta, Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
}

class Navigation : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    window.resize(kWidth, kHeight);
    surface.setGeometry(0, 0, kWidth, kHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Attach(&core);
  }

  void TearDown() override {
    // QTest keeps the pressed buttons between calls; leave none pressed.
    if (surface.IsDragging()) QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre);
  }

  void Open(const QString& path) {
    ASSERT_EQ(core.PreparePanoramaSource(true, path), 0) << path.toStdString();
    ASSERT_TRUE(core.OpenForPlayback(path, true)) << path.toStdString();
    ASSERT_GE(core.Renderer()->GlMajorVersion(), 2) << "Mesa gives OpenGL 2.0 or better";
    core.RenderTick();
  }

  // Applies a view mode as the player window's view command does.
  void SelectMode(int mode) {
    core.SetViewMode(mode);
    core.RenderTick();
    ASSERT_EQ(core.Renderer()->State().appliedMode, mode);
  }

  // The current model's camera as the renderer holds it now.
  ModelView Model() const { return core.Renderer()->State().current; }
  int CurrentMode() const { return core.Renderer()->State().currentMode; }
  void EditCurrentModel(const std::function<void(CShapeModel&)>& edit) {
    core.Renderer()->EditModel(CurrentMode(), edit);
  }
  const NavigationInput& Queued() const { return core.QueuedNavigation(); }

  void PlaceView(float yaw, float pitch) {
    EditCurrentModel([&](CShapeModel& m) {
      m.yaw = yaw;
      m.pitch = pitch;
      m.yawVelocity = m.pitchVelocity = 0.0f;
      m.resetPending = false;
    });
  }

  void DeliverPostedMessages() { QCoreApplication::sendPostedEvents(); }

  // A drag that enters the surface and drops there; Qt hands a drop only to
  // the widget that accepted the drag's entry.
  void DropOnSurface(const QMimeData& data) {
    QDragEnterEvent enter(kCentre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &enter);
    QDropEvent drop(QPointF(kCentre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &drop);
  }

  platform::ScriptedDialogs dialogs;
  PlayerWindowStandIn window;
  CVideoControl surface{&window, render::SurfaceRole::kPlayerWindow};
  player::WindowPlayerHost host{&window, &surface};
  // Made last, so it lets go of the surface before the surface goes.
  CMediaPlayer core{host};
};

TEST_F(Navigation, DragTurnsTheViewBySixHundredDegreesPerDiagonalAtTheNextFrame) {
  Open(kMedia + "/pano_800x400.jpg");
  ASSERT_EQ(CurrentMode(), kViewSphere);
  struct Case {
    int dx, dy;
  };
  // Right lowers the yaw, down raises the pitch; the sphere keeps the pitch
  // in whole degrees.
  const Case cases[] = {{4, 0}, {-25, 0}, {0, 7}, {-12, -9}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drag " << c.dx << ", " << c.dy);
    PlaceView(100.0f, 20.0f);
    QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
    QTest::mouseMove(&surface, kCentre + QPoint(c.dx, c.dy));
    EXPECT_FLOAT_EQ(Model().yaw, 100.0f) << "nothing moves before the frame";
    core.RenderTick();
    EXPECT_NEAR(Model().yaw, 100.0f - static_cast<float>(c.dx) * 600.0f / kDiagonal, 1e-3);
    EXPECT_FLOAT_EQ(Model().pitch,
                    std::trunc(20.0f + static_cast<float>(c.dy) * 600.0f / kDiagonal));
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre + QPoint(c.dx, c.dy));
    core.ResetNavigation();
  }
  // The edge case of a 1000 x 800 window: 4 pixels right turn 1.87 degrees.
  EXPECT_NEAR(4.0f * 600.0f / kDiagonal, 1.874f, 1e-3);
}

TEST_F(Navigation, OnlyTheLatestDragBeforeAFrameIsApplied) {
  Open(kMedia + "/pano_800x400.jpg");
  PlaceView(100.0f, 0.0f);
  QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
  QTest::mouseMove(&surface, kCentre + QPoint(4, 0));
  QTest::mouseMove(&surface, kCentre + QPoint(10, 0));
  core.RenderTick();
  EXPECT_NEAR(Model().yaw, 100.0f - 6.0f * 600.0f / kDiagonal, 1e-3);
  core.RenderTick();
  EXPECT_NEAR(Model().yaw, 100.0f - 6.0f * 600.0f / kDiagonal, 1e-3) << "applied once";
  EXPECT_EQ(window.Count(render::UM_VIEW_DRAG), 2);
  EXPECT_EQ(window.Count(render::UM_VIDEO_LBUTTONDOWN), 1);
}

TEST_F(Navigation, WheelStepsBeforeAFrameChangeTheFieldOfViewOnce) {
  Open(kMedia + "/pano_800x400.jpg");
  ASSERT_EQ(Model().minFov, 65.0f);
  ASSERT_EQ(Model().maxFov, 126.0f);
  ASSERT_EQ(Model().fov, 126.0f) << "a 2:1 still starts wide";
  struct Case {
    float startFov;
    std::vector<int> deltas;  // angle deltas of the wheel events, in order
    float expectedFov;
  };
  const Case cases[] = {
      {126, {120, 120}, 116},  // forward narrows, two steps count once
      {100, {-120, -120}, 110},
      {100, {120, -120}, 110},  // the last step decides
      {65, {120}, 65},          // at the lower limit
      {126, {-120}, 126},       // at the upper limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.startFov);
    EditCurrentModel([&](CShapeModel& m) { m.fov = c.startFov; });
    for (int delta : c.deltas) {
      QWheelEvent wheel = WheelEvent(QPoint(0, delta));
      QApplication::sendEvent(&surface, &wheel);
    }
    EXPECT_EQ(Model().fov, c.startFov) << "the zoom message is posted";
    DeliverPostedMessages();
    core.RenderTick();
    EXPECT_EQ(Model().fov, c.expectedFov);
  }
  // The zoom message carries the negated delta of one notch (the last case
  // turned the wheel back).
  ASSERT_FALSE(window.received.empty());
  EXPECT_EQ(window.received.back().message, render::UM_VIEW_ZOOM);
  EXPECT_EQ(window.received.back().lParam, 120);

  // A sideways scroll is no wheel step.
  const int zoomsBefore = window.Count(render::UM_VIEW_ZOOM);
  QWheelEvent sideways = WheelEvent(QPoint(120, 0));
  QApplication::sendEvent(&surface, &sideways);
  DeliverPostedMessages();
  core.RenderTick();
  EXPECT_EQ(window.Count(render::UM_VIEW_ZOOM), zoomsBefore);
  EXPECT_EQ(Model().fov, 126.0f);
}

// Touchpads and smooth wheels report a notch in small parts: a step is
// taken per notch's worth (120) of delta, frame after frame, not per event.
TEST_F(Navigation, SmallWheelDeltasMakeOneStepPerNotch) {
  Open(kMedia + "/pano_800x400.jpg");
  EditCurrentModel([](CShapeModel& m) { m.fov = 100.0f; });
  window.received.clear();
  auto scroll = [&](int delta, int events) {
    for (int i = 0; i < events; ++i) {
      QWheelEvent wheel = WheelEvent(QPoint(0, delta));
      QApplication::sendEvent(&surface, &wheel);
      DeliverPostedMessages();
      core.RenderTick();  // a frame after every event
    }
  };
  scroll(15, 7);
  EXPECT_EQ(window.Count(render::UM_VIEW_ZOOM), 0) << "seven eighths of a notch";
  EXPECT_EQ(Model().fov, 100.0f);
  scroll(15, 1);
  ASSERT_EQ(window.Count(render::UM_VIEW_ZOOM), 1);
  EXPECT_EQ(window.received.back().lParam, -120);
  EXPECT_EQ(Model().fov, 90.0f);

  // Turning back drops the part gathered the other way.
  scroll(60, 1);
  scroll(-60, 1);
  EXPECT_EQ(window.Count(render::UM_VIEW_ZOOM), 1);
  scroll(-60, 1);
  ASSERT_EQ(window.Count(render::UM_VIEW_ZOOM), 2);
  EXPECT_EQ(window.received.back().lParam, 120);
  EXPECT_EQ(Model().fov, 100.0f);

  // A fast wheel's many notches in one event are as many steps.
  scroll(-360, 1);
  EXPECT_EQ(window.Count(render::UM_VIEW_ZOOM), 5);
}

TEST_F(Navigation, AQuickReleaseGlidesAndDecays) {
  Open(kMedia + "/pano_800x400.jpg");
  PlaceView(100.0f, 10.0f);
  const std::uint32_t before = platform::TickCount();
  QTest::mousePress(&surface, Qt::LeftButton, {}, QPoint(700, 400));
  QThread::msleep(50);
  QTest::mouseMove(&surface, QPoint(600, 400));
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, QPoint(600, 400));
  const auto longest = static_cast<float>(platform::TickCount() - before);

  // 100 pixels to the left in 50 ms or a little more.
  EXPECT_LE(Queued().flingX, 100.0f * 1000.0f / 50.0f);
  EXPECT_GE(Queued().flingX, 100.0f * 1000.0f / longest);
  EXPECT_EQ(Queued().flingY, 0.0f);
  const float speed = Queued().flingX / kDiagonal;

  core.RenderTick();
  // The drag is applied, then the frame's step of the glide.
  const float afterDrag = 100.0f + 100.0f * 600.0f / kDiagonal;
  EXPECT_NEAR(Model().yawVelocity, speed * 0.98f, 1e-4);
  EXPECT_NEAR(Model().yaw, afterDrag + speed * 0.98f, 1e-3);

  float velocity = Model().yawVelocity;
  float yaw = Model().yaw;
  int frames = 1;
  while (Model().yawVelocity != 0.0f && frames < 1000) {
    core.RenderTick();
    ++frames;
    if (Model().yawVelocity != 0.0f) {
      EXPECT_NEAR(Model().yawVelocity, velocity * 0.98f, 1e-5);
      EXPECT_GE(velocity * 0.98f, 0.1f * 0.98f);
    } else {
      EXPECT_LT(velocity, 0.1f) << "stops below 0.1 degree a frame";
    }
    EXPECT_GE(Model().yaw, yaw) << "glides on the way it was thrown";
    velocity = Model().yawVelocity;
    yaw = Model().yaw;
  }
  EXPECT_EQ(Model().yawVelocity, 0.0f);
  EXPECT_GT(frames, 50);
  EXPECT_EQ(Model().pitchVelocity, 0.0f);
  EXPECT_EQ(Model().pitch, 10.0f);
  core.RenderTick();
  EXPECT_EQ(Model().yaw, yaw) << "at rest";
}

TEST_F(Navigation, AClickWithoutMovementStopsTheGlide) {
  Open(kMedia + "/pano_800x400.jpg");
  PlaceView(100.0f, 10.0f);
  EditCurrentModel([](CShapeModel& m) {
    m.yawVelocity = 3.0f;
    m.pitchVelocity = -2.0f;
  });
  QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
  QThread::msleep(3);
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre);
  EXPECT_TRUE(Queued().flingPending);
  EXPECT_EQ(Queued().flingX, 0.0f);
  EXPECT_EQ(Queued().flingY, 0.0f);
  core.RenderTick();
  EXPECT_EQ(Model().yawVelocity, 0.0f);
  EXPECT_EQ(Model().pitchVelocity, 0.0f);
  EXPECT_EQ(Model().yaw, 100.0f);
}

TEST_F(Navigation, AReleaseWithinTheSameMillisecondCountsAsOneMillisecond) {
  Open(kMedia + "/pano_800x400.jpg");
  bool sameTick = false;
  for (int attempt = 0; attempt < 200 && !sameTick; ++attempt) {
    const std::uint32_t before = platform::TickCount();
    QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
    QTest::mouseMove(&surface, kCentre + QPoint(-20, 3));
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre + QPoint(-20, 3));
    const std::uint32_t after = platform::TickCount();
    ASSERT_TRUE(std::isfinite(Queued().flingX));
    if (before == after) {
      sameTick = true;
      EXPECT_EQ(Queued().flingX, 20.0f * 1000.0f);
      EXPECT_EQ(Queued().flingY, 3.0f * 1000.0f);
    }
    core.ResetNavigation();
  }
  ASSERT_TRUE(sameTick) << "no press and release fell in one millisecond";
}

TEST_F(Navigation, LeavingTheSurfaceEndsTheDrag) {
  Open(kMedia + "/pano_800x400.jpg");
  PlaceView(100.0f, 0.0f);
  QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&surface, &leave);
  EXPECT_FALSE(surface.IsDragging());
  QTest::mouseMove(&surface, kCentre + QPoint(30, 0));
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre + QPoint(30, 0));
  EXPECT_EQ(window.Count(render::UM_VIEW_DRAG), 0);
  EXPECT_EQ(window.Count(render::UM_VIEW_FLING), 0);

  // The button held, the pointer goes past the edge: the surface would not
  // see that move without a grab, so the drag ends there too.
  QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
  QTest::mouseMove(&surface, QPoint(kWidth + 20, 400));
  EXPECT_FALSE(surface.IsDragging());
  QTest::mouseMove(&surface, kCentre);
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre);
  EXPECT_EQ(window.Count(render::UM_VIEW_DRAG), 0);
  EXPECT_EQ(window.Count(render::UM_VIEW_FLING), 0);
  core.RenderTick();
  EXPECT_EQ(Model().yaw, 100.0f);
}

TEST_F(Navigation, InTheDomeOnlyTheHalfballGlidesVertically) {
  Open(kSim + "/single_photo_1440x1080.jpg");
  ASSERT_EQ(core.Renderer()->State().appliedMode, kViewHalfball);
  struct Case {
    int mode;
    bool glidesVertically;
  };
  for (const Case& c : {Case{kViewHalfball, true}, Case{kViewIndome, false}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    SelectMode(c.mode);
    PlaceView(0.0f, 20.0f);
    // A fast vertical flick: 40 pixels down at once.
    QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
    QTest::mouseMove(&surface, kCentre + QPoint(0, 40));
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre + QPoint(0, 40));
    ASSERT_GT(Queued().flingY, 1000.0f);
    core.RenderTick();
    const float afterFirstFrame = Model().pitch;
    for (int frame = 0; frame < 5; ++frame) core.RenderTick();
    if (c.glidesVertically) {
      EXPECT_GT(Model().pitchVelocity, 0.0f);
      EXPECT_GT(Model().pitch, afterFirstFrame);
    } else {
      EXPECT_EQ(Model().pitchVelocity, 0.0f);
      EXPECT_EQ(Model().pitch, std::trunc(20.0f + 40.0f * 600.0f / kDiagonal));
    }
    core.ResetNavigation();
    core.RenderTick();
  }

  // A fast horizontal flick glides in the in-dome view.
  PlaceView(0.0f, 20.0f);
  QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
  QTest::mouseMove(&surface, kCentre + QPoint(-40, 0));
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre + QPoint(-40, 0));
  core.RenderTick();
  const float yaw = Model().yaw;
  EXPECT_GT(Model().yawVelocity, 1.0f);
  core.RenderTick();
  EXPECT_NE(Model().yaw, yaw);
}

TEST_F(Navigation, DraggingAndZoomingMoveThePictureAndResetBringsItBack) {
  QTemporaryDir dir;
  Open(WriteCodedPanorama(dir));
  const Rgb start = PixelAt(kCentre.x(), kCentre.y());
  ASSERT_NEAR(start.b, 200, 3) << "the panorama is drawn";

  // 150 pixels left: 150 x 600 / diagonal degrees, a share of the 360
  // degrees of the panorama's width.
  QTest::mousePress(&surface, Qt::LeftButton, {}, kCentre);
  QTest::mouseMove(&surface, kCentre + QPoint(-150, 0));
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, kCentre + QPoint(-150, 0));
  core.QueueFling(0.0f, 0.0f);  // the drag alone, without its release speed
  core.RenderTick();
  const Rgb turned = PixelAt(kCentre.x(), kCentre.y());
  const double expectedLevels = 150.0 * 600.0 / static_cast<double>(kDiagonal) / 360.0 * 255.0;
  EXPECT_NEAR(ULevelDistance(turned.r, start.r), expectedLevels, 3.0);
  EXPECT_NEAR(turned.g, start.g, 2) << "a sideways drag keeps the pitch";

  // Along the horizon, 100 pixels right of the centre of the square
  // viewport (1000 pixels wide) the ray from the eye at z = -1.3 meets the
  // far side of the sphere (radius 0.9) at a longitude that narrows as the
  // view zooms in.
  auto expectedSpread = [](double fov) {
    const double slope = 0.2 * std::tan(fov / 2.0 * M_PI / 180.0);
    const double a = slope * slope + 1.0;
    const double t = (2.6 + std::sqrt(2.6 * 2.6 - 4.0 * a * (1.69 - 0.81))) / (2.0 * a);
    const double degrees = std::atan2(t * slope, t - 1.3) * 180.0 / M_PI;
    return degrees / 360.0 * 255.0;
  };
  auto spread = [&] {
    const Rgb side = PixelAt(kCentre.x() + 100, kCentre.y());
    EXPECT_NEAR(side.b, 200, 3) << "still on the sphere";
    return ULevelDistance(side.r, PixelAt(kCentre.x(), kCentre.y()).r);
  };
  EXPECT_NEAR(spread(), expectedSpread(126.0), 2.0);
  for (int step = 0; step < 4; ++step) {
    QWheelEvent wheel = WheelEvent(QPoint(0, 120));
    QApplication::sendEvent(&surface, &wheel);
    DeliverPostedMessages();
    core.RenderTick();
  }
  EXPECT_EQ(Model().fov, 86.0f);
  EXPECT_NEAR(spread(), expectedSpread(86.0), 2.0);

  core.ResetNavigation();
  core.RenderTick();
  EXPECT_EQ(Model().yaw, 0.0f);
  EXPECT_EQ(Model().fov, 126.0f);
  const Rgb reset = PixelAt(kCentre.x(), kCentre.y());
  EXPECT_LE(ULevelDistance(reset.r, start.r), 1);
  EXPECT_NEAR(reset.g, start.g, 1);
}

TEST_F(Navigation, PointerNearTheTopCallsThePanelAndBelowItTakesTheFocus) {
  QLineEdit other(&window);
  other.setGeometry(0, 0, 10, 10);
  other.show();
  auto moveTo = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), surface.mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &move);
    DeliverPostedMessages();
  };
  struct Case {
    int y, surfaceHeight;
    bool pointerTop, takesFocus;
  };
  const Case cases[] = {{10, kHeight, true, false},
                        {29, kHeight, true, false},
                        {30, kHeight, false, false},
                        {31, kHeight, false, true},
                        {35, 40, false, false}};  // the preview strip keeps its focus
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " height " << c.surfaceHeight);
    surface.resize(kWidth, c.surfaceHeight);
    other.setFocus();
    window.received.clear();
    moveTo(QPoint(100, c.y));
    EXPECT_EQ(window.Count(render::UM_VIDEO_POINTER_TOP), c.pointerTop ? 1 : 0);
    EXPECT_EQ(window.focusWidget() == &surface, c.takesFocus);
  }
}

TEST_F(Navigation, FramesAndDropsAreReportedToTheParent) {
  Open(kMedia + "/pano_800x400.jpg");
  DeliverPostedMessages();
  window.received.clear();
  core.RenderTick();
  DeliverPostedMessages();
  EXPECT_EQ(window.Count(render::UM_FRAME_DRAWN), 1) << "the renderer's note passed on";

  const QStringList files = {kMedia + "/pano_640x320.mp4", kMedia + "/pano_800x400.jpg",
                             kMedia + "/plain_300x200.bmp"};
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
  urls.append(QUrl("https://example.org/not-a-file.mp4"));
  data.setUrls(urls);
  DropOnSurface(data);
  DeliverPostedMessages();
  ASSERT_EQ(window.Count(render::UM_VIDEO_DROPFILES), 1);
  const platform::LParam handle = window.received.back().lParam;
  EXPECT_EQ(surface.DroppedFiles(handle), files) << "local files, in drop order";
  surface.FinishDrop(handle);
  EXPECT_TRUE(surface.DroppedFiles(handle).isEmpty());

  // A drop with no local file is not taken.
  QMimeData web;
  web.setUrls({QUrl("https://example.org/pano.jpg")});
  DropOnSurface(web);
  DeliverPostedMessages();
  EXPECT_EQ(window.Count(render::UM_VIDEO_DROPFILES), 1);
}

TEST_F(Navigation, QueuedMovementWithoutAWindowAreaIsDropped) {
  Open(kMedia + "/pano_800x400.jpg");
  PlaceView(100.0f, 10.0f);
  surface.resize(0, 0);
  core.QueueDrag(50.0f, 50.0f);
  core.QueueFling(5000.0f, 5000.0f);
  core.RenderTick();
  EXPECT_FALSE(Queued().dragPending);
  EXPECT_FALSE(Queued().flingPending);
  EXPECT_EQ(Model().yaw, 100.0f);
  EXPECT_EQ(Model().pitch, 10.0f);
  EXPECT_EQ(Model().yawVelocity, 0.0f);
}

TEST(NavigationWithoutRenderer, QueueingAndTicksDoNothingHarmful) {
  QWidget owner;
  CVideoControl surface(&owner, render::SurfaceRole::kPlayerWindow);
  player::WindowPlayerHost host(&owner, &surface);
  CMediaPlayer core(host);
  const NavigationInput& queued = core.QueuedNavigation();
  core.QueueZoom(-120);
  EXPECT_FALSE(queued.zoomPending) << "no renderer, no zoom";
  core.QueueDrag(10.0f, 20.0f);
  core.QueueFling(30.0f, 40.0f);
  EXPECT_TRUE(queued.dragPending);
  EXPECT_TRUE(queued.flingPending);
  core.RenderTick();
  core.ResetNavigation();
  EXPECT_FALSE(queued.dragPending);
  EXPECT_FALSE(queued.flingPending);
  EXPECT_EQ(queued.dragX, 0.0f);
  EXPECT_EQ(queued.flingY, 0.0f);
}

}  // namespace
