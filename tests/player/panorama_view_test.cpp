// The panorama view in a window of its own under Xvfb with Mesa: the
// window's WindowProc hands the surface's reports to the view, as the
// player window and the preview pane do; the engine, the renderer and the
// mouse events are the real ones.
#include "player/panorama_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <cstdint>

#include "platform/dialog_service.h"
#include "platform/messages.h"
#include "render/video_surface_messages.h"
#include "render/view_mode.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kStill = kMedia + "/pano_800x400.jpg";
const QString kVideo = kMedia + "/pano_640x320.mp4";

constexpr int kWidth = 640;
constexpr int kHeight = 320;
const QPoint kCentre(kWidth / 2, kHeight / 2);

// A window that owns a view and keeps only a count of its own: how many
// RenderTicks (the renderer's navigation applications) each frame-drawn
// report brought while a video was playing, and while it was not.
class ViewOwner : public QWidget, public platform::MessageTarget {
 public:
  explicit ViewOwner(render::SurfaceRole role) : view(this, {role, nullptr, 20}) {}

  platform::LResult WindowProc(unsigned message, platform::WParam,
                               platform::LParam lParam) override {
    switch (message) {
      case render::UM_FRAME_DRAWN: OnFrameDrawn(); break;
      case render::UM_VIEW_DRAG: view.OnViewDrag(render::UM_VIEW_DRAG.Unpack(lParam)); break;
      case render::UM_VIEW_FLING: view.OnViewFling(render::UM_VIEW_FLING.Unpack(lParam)); break;
      case render::UM_VIEW_ZOOM: view.OnViewZoom(lParam); break;
      default: break;
    }
    return 0;
  }

  std::uint64_t Ticks() const {
    return view.Renderer() ? view.Renderer()->Statistics().windowLockWaits : 0;
  }

  player::PanoramaView view;
  int playingFrames = 0;
  std::uint64_t ticksAtPlayingFrames = 0;
  std::uint64_t ticksAtOtherFrames = 0;

 protected:
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }

 private:
  void OnFrameDrawn() {
    const std::uint64_t before = Ticks();
    const bool playing = view.IsPlaying();
    view.OnFrameDrawn();
    if (playing) {
      ++playingFrames;
      ticksAtPlayingFrames += Ticks() - before;
    } else {
      ticksAtOtherFrames += Ticks() - before;
    }
  }
};

class PanoramaViewTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    owner.resize(kWidth, kHeight + 40);
    Surface().setGeometry(0, 0, kWidth, kHeight);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }
  void TearDown() override { platform::SetDialogService(nullptr); }

  CVideoControl& Surface() { return owner.view.Surface(); }
  RenderState State() const { return owner.view.Renderer()->State(); }

  void OpenStill() {
    ASSERT_EQ(owner.view.PrepareSource(true, kStill), 0);
    ASSERT_TRUE(owner.view.Open(kStill, true));
    Surface().show();
    ASSERT_NE(owner.view.Renderer(), nullptr);
  }

  platform::ScriptedDialogs dialogs;
  ViewOwner owner{render::SurfaceRole::kPlayerWindow};
};

// A video's frames reach the owner, and each brings exactly one RenderTick
// while it plays; one that arrives after the stop brings none, one while
// paused (the engine redraws a paused picture) brings one.
TEST_F(PanoramaViewTest, RenderTickRunsOncePerDrawnFrame) {
  ASSERT_EQ(owner.view.PrepareSource(false, kVideo), 0);
  ASSERT_TRUE(owner.view.Open(kVideo, false));
  EXPECT_FALSE(owner.view.IsRedrawingStill());
  Surface().show();
  owner.view.Play();
  ASSERT_TRUE(WaitUntil([&] { return owner.playingFrames >= 20; }, 30000));
  EXPECT_EQ(owner.ticksAtPlayingFrames, static_cast<std::uint64_t>(owner.playingFrames));
  EXPECT_EQ(owner.ticksAtOtherFrames, 0u);

  owner.view.Pause();
  ASSERT_TRUE(WaitUntil([&] { return owner.view.State() == Paused && !owner.view.IsPlaying(); }));
  std::uint64_t before = owner.Ticks();
  platform::SendWindowMessage(&owner, render::UM_FRAME_DRAWN, 0, 0);
  EXPECT_EQ(owner.Ticks(), before + 1) << "a paused picture redrawn";

  owner.view.Stop();
  EXPECT_EQ(owner.view.State(), Stopped);
  before = owner.Ticks();
  platform::SendWindowMessage(&owner, render::UM_FRAME_DRAWN, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.Ticks(), before) << "a frame of the stopped playback";
}

// An opened still is redrawn on the timer until it stops; a hidden
// surface is not drawn into on demand.
TEST_F(PanoramaViewTest, AStillIsRedrawnOnItsTimerUntilItStops) {
  OpenStill();
  EXPECT_TRUE(owner.view.IsRedrawingStill());
  const std::uint64_t drawn = owner.view.FramesDrawn();
  ASSERT_TRUE(WaitUntil([&] { return owner.view.FramesDrawn() >= drawn + 5; }));
  EXPECT_EQ(owner.ticksAtPlayingFrames + owner.ticksAtOtherFrames, 0u)
      << "a still's own frames are its redraws, not video frames";

  owner.view.StopStillRedraw();
  EXPECT_FALSE(owner.view.IsRedrawingStill());
  std::uint64_t stopped = owner.view.FramesDrawn();
  QTest::qWait(150);
  EXPECT_EQ(owner.view.FramesDrawn(), stopped);
  owner.view.RedrawStill();
  EXPECT_EQ(owner.view.FramesDrawn(), stopped + 1) << "drawn again at once";
  Surface().hide();
  owner.view.RedrawStill();
  EXPECT_EQ(owner.view.FramesDrawn(), stopped + 1) << "not while hidden";
  Surface().show();

  // A new open of the still redraws it again; a stop ends that for good.
  ASSERT_TRUE(owner.view.Open(kStill, true));
  EXPECT_TRUE(owner.view.IsRedrawingStill());
  owner.view.Stop();
  EXPECT_FALSE(owner.view.IsRedrawingStill());
  stopped = owner.view.FramesDrawn();
  QTest::qWait(150);
  EXPECT_EQ(owner.view.FramesDrawn(), stopped);
}

// The surface's drag, release and wheel go through the owner to the view
// and turn and zoom the renderer's current model at the next frame; the
// view's commands reach the renderer.
TEST_F(PanoramaViewTest, NavigationReachesTheRenderer) {
  OpenStill();
  owner.view.StopStillRedraw();  // each RedrawStill is one frame
  owner.view.RedrawStill();
  owner.view.Renderer()->EditModel(State().currentMode, [](CShapeModel& m) {
    m.yaw = 100.0f;
    m.pitch = 0.0f;
    m.yawVelocity = m.pitchVelocity = 0.0f;
    m.resetPending = false;
  });
  const float diagonal = std::hypot(static_cast<float>(kWidth), static_cast<float>(kHeight));
  const ModelView start = State().current;

  QTest::mousePress(&Surface(), Qt::LeftButton, {}, kCentre);
  QTest::mouseMove(&Surface(), kCentre + QPoint(10, 0));
  EXPECT_FLOAT_EQ(State().current.yaw, start.yaw) << "nothing moves before the frame";
  owner.view.RedrawStill();
  EXPECT_NEAR(State().current.yaw, start.yaw - 10.0f * 600.0f / diagonal, 1e-3);
  EXPECT_FLOAT_EQ(State().current.yawVelocity, 0.0f);
  QTest::mouseRelease(&Surface(), Qt::LeftButton, {}, kCentre + QPoint(40, 0));
  owner.view.RedrawStill();
  EXPECT_LT(State().current.yawVelocity, 0.0f) << "released moving right: it glides on";

  owner.view.ResetView();
  owner.view.RedrawStill();
  const float fov = State().current.fov;
  QWheelEvent wheel(QPointF(kCentre), QPointF(Surface().mapToGlobal(kCentre)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Surface(), &wheel);
  QCoreApplication::sendPostedEvents(&owner);
  owner.view.RedrawStill();
  EXPECT_FLOAT_EQ(State().current.fov, fov - 10.0f) << "a notch forward narrows the view";

  owner.view.SetViewMode(kViewTile);
  owner.view.SetUpsideDown(true);
  EXPECT_EQ(State().requestedMode, kViewTile);
  EXPECT_TRUE(State().upsideDown);
}

// A turn and the level guides asked for before a file opens reach its
// renderer; changed while a still shows, each redraws it at once (the
// redraw timer stopped); they stay for the next file and a new engine.
TEST_F(PanoramaViewTest, TheTurnAndLevelGuidesReachTheRendererAndRedrawAStillAtOnce) {
  const stitch::ViewAngles turn{30, -12, 7};
  owner.view.SetTurn(turn);
  EXPECT_TRUE(owner.view.Turn() == turn);
  OpenStill();
  owner.view.StopStillRedraw();
  owner.view.RedrawStill();
  EXPECT_TRUE(State().turn == turn);
  EXPECT_TRUE(State().turnShown) << "a 2:1 still in the Sphere view";
  EXPECT_FALSE(State().levelGuides) << "off by default";

  std::uint64_t drawn = owner.view.FramesDrawn();
  owner.view.SetTurn({0, 20, 0});
  EXPECT_EQ(owner.view.FramesDrawn(), drawn + 1) << "redrawn at once";
  EXPECT_EQ(State().turn.pitch, 20.0);
  owner.view.ShowLevelGuides(true);
  EXPECT_EQ(owner.view.FramesDrawn(), drawn + 2);
  EXPECT_TRUE(State().levelGuides);
  EXPECT_TRUE(owner.view.LevelGuidesShown());

  owner.view.ReleaseEngine();
  OpenStill();
  owner.view.StopStillRedraw();
  owner.view.RedrawStill();
  EXPECT_EQ(State().turn.pitch, 20.0) << "kept for the next file";
  EXPECT_TRUE(State().levelGuides);
  drawn = owner.view.FramesDrawn();
  owner.view.SetTurn({});
  EXPECT_EQ(owner.view.FramesDrawn(), drawn + 1);
  EXPECT_FALSE(State().turnShown) << "no turn: the unturned view";
}

// The owner tells the surface its role: the preview's surface is never
// focused by a click or Tab, while the pointer moving over either surface
// gives it the keys.
TEST(PanoramaViewRole, OnlyThePlayerWindowsSurfaceTakesTheFocusByClickOrTab) {
  for (const auto role : {render::SurfaceRole::kPlayerWindow, render::SurfaceRole::kPreviewPane}) {
    const bool player = role == render::SurfaceRole::kPlayerWindow;
    SCOPED_TRACE(player ? "player window" : "preview pane");
    ViewOwner owner(role);
    owner.resize(kWidth, kHeight + 40);
    CVideoControl& surface = owner.view.Surface();
    surface.setGeometry(0, 0, kWidth, kHeight);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    EXPECT_EQ(surface.Role(), role);
    EXPECT_EQ(surface.focusPolicy(), player ? Qt::StrongFocus : Qt::NoFocus);
    const QPoint below(100, 200);  // below the float panel's strip
    QMouseEvent move(QEvent::MouseMove, QPointF(below), surface.mapToGlobal(QPointF(below)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &move);
    EXPECT_EQ(owner.focusWidget(), &surface);
  }
}

}  // namespace
