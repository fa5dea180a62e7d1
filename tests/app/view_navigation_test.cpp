// View navigation through the real player window under Xvfb with Mesa and
// the real media engine: view commands, Direction and Reset as the floating
// panel's buttons post them, mouse drags on the video surface of a still and
// of a playing video, and files dropped on the surface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <mutex>
#include <vector>

#include "app/video_player_dlg.h"
#include "platform/dialog_service.h"
#include "chrome/chrome_messages.h"
#include "player/player_notifications.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kSim = NIVARO_SIM_MEDIA_DIR;

// Each test drives one real window. Commands and mouse events go in through the window or its
// video surface, and the outcome is read back from the player and the renderer. The renderer takes
// most changes over at a later frame, so its values are polled with WaitUntil instead of being
// read once.
class ViewNavigation : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Loads a still and returns once its picture is up in the expected mode. The renderer pointer is
  // tested first because the condition is also polled before one exists.
  void OpenStill(const QString& path, int expectedMode) {
    window.OpenAtStart(path);
    ASSERT_TRUE(WaitUntil([&] {
      return window.Player().Renderer() && window.IsStill() && window.VideoSurface().isVisible() &&
             window.Player().Renderer()->State().appliedMode == expectedMode;
    })) << path.toStdString();
    ASSERT_TRUE(dialogs.messageBoxes.empty());
  }

  // Direction is the panel's button, which keeps the turned-over flag that
  // the window reads; the others are posted as the buttons post them.
  void Command(int value) {
    if (value == kViewDirection) {
      window.FloatPanel().Button(CFloatDlg::kDirectionId)->click();
    } else {
      platform::PostWindowMessage(&window, chrome::UM_VIEW_COMMAND, 0, value);
    }
    // Delivers what is queued for the window now, so a test can check the player's mode right
    // after Command. What the renderer makes of it still has to be waited for.
    QCoreApplication::sendPostedEvents(&window);
  }

  // Dereferences without a check, so call it only after OpenStill or a wait has seen a renderer.
  COpenglRender& Renderer() { return *window.Player().Renderer(); }
  int CurrentMode() { return Renderer().State().currentMode; }

  // A copy of a model's view taken under the renderer's lock.
  struct View {
    float yaw, pitch, fov;
    bool resetPending;
    float yawVelocity;
  };
  View ViewOf(int mode) {
    View view{};
    Renderer().InspectModel(mode, [&](const CShapeModel& m) {
      view = {m.yaw, m.pitch, m.fov, m.resetPending, m.yawVelocity};
    });
    return view;
  }
  // Sets the three angles and leaves the rest of the model as it is, a pending reset included.
  void Place(int mode, float yaw, float pitch, float fov) {
    Renderer().EditModel(mode, [&](CShapeModel& m) {
      m.yaw = yaw;
      m.pitch = pitch;
      m.fov = fov;
    });
  }

  // The surface's diagonal in pixels, by which the expected turns are scaled: a drag of n pixels
  // turns the view by n * 600 / diagonal. On a surface of 800x600 the diagonal is 1000, so 30
  // pixels turn it by 18.
  float Diagonal() const {
    return std::hypot(static_cast<float>(window.VideoSurface().width()),
                      static_cast<float>(window.VideoSurface().height()));
  }

  // Leaves the button down, so the test can watch the view while it is held. Pair it with Release
  // at the same end point.
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&window.VideoSurface(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&window.VideoSurface(), to);
  }
  void Release(QPoint at) { QTest::mouseRelease(&window.VideoSurface(), Qt::LeftButton, {}, at); }

  // Sends the enter event before the drop, the order in which Qt delivers a real drag. sendEvent
  // returns only after the event is handled, so the data and both events can live on the stack.
  void DropOnSurface(const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window.VideoSurface(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window.VideoSurface(), &drop);
  }

  // Declared before the window so that it is destroyed after it: the dialog service holds a
  // pointer to this object while the window lives.
  platform::ScriptedDialogs dialogs;
  CVideoPlayerDlg window;
};

TEST_F(ViewNavigation, DomeViewsDirectionAndResetOfASingleLensPhoto) {
  OpenStill(kSim + "/single_photo_1440x1080.jpg", kViewHalfball);
  const int indome = kViewIndome;

  Command(kViewIndome);
  // The player's mode changes with the command itself, while the renderer's current mode follows
  // later and is waited for below.
  EXPECT_EQ(window.Player().ViewMode(), kViewIndome);
  EXPECT_EQ(window.focusWidget(), &window.VideoSurface());
  ASSERT_TRUE(WaitUntil([&] { return CurrentMode() == indome; }));
  ASSERT_TRUE(WaitUntil([&] { return ViewOf(indome).pitch == 5.0f; })) << "the lowest pitch";

  Command(kViewDirection);
  EXPECT_TRUE(window.FloatPanel().IsTurnedOver());
  EXPECT_TRUE(Renderer().State().upsideDown);
  // Bounding the old pitch of 5 to 115..175 would give 115. The 175 shows that turning over moves
  // the pitch as well.
  ASSERT_TRUE(WaitUntil([&] { return ViewOf(indome).pitch == 175.0f; }))
      << "turned over the in-dome view looks from 115 to 175";

  // Looked around, then Reset: the reset sets 180 and the same frame's
  // clamp lowers it to 175.
  Place(indome, 40.0f, 130.0f, 70.0f);
  Command(kViewReset);
  // The flag goes down in the frame that carries out the reset, so the copy taken next holds the
  // final values. All three placed values differ from the expected ones, so a reset that did
  // nothing would show.
  ASSERT_TRUE(WaitUntil([&] { return !ViewOf(indome).resetPending; }));
  const View reset = ViewOf(indome);
  EXPECT_EQ(reset.pitch, 175.0f);
  EXPECT_EQ(reset.yaw, 0.0f);
  EXPECT_EQ(reset.fov, 65.0f);

  // The layer always looks straight on; a sideways drag shifts the lens map
  // by whole columns.
  Command(kViewLayer);
  ASSERT_TRUE(WaitUntil([&] { return CurrentMode() == kViewLayer; }));
  // Copies the map out, so that the two states are compared on vectors of the test's own and not
  // on the live model.
  auto layerUv = [&] {
    std::vector<float> uv;
    Renderer().InspectModel(kViewLayer, [&](const CShapeModel& m) { uv = m.uvA; });
    return uv;
  };
  const std::vector<float> uvBefore = layerUv();
  Drag(QPoint(300, 200), QPoint(340, 200));
  ASSERT_TRUE(WaitUntil([&] { return layerUv() != uvBefore; }));
  Release(QPoint(340, 200));
  // The drag changed the map but must not have turned the view itself.
  EXPECT_EQ(Renderer().State().current.drawnYaw, 0.0f);
  EXPECT_EQ(Renderer().State().current.drawnPitch, 180.0f);

  Command(kViewHalfball);
  ASSERT_TRUE(WaitUntil([&] { return CurrentMode() == kViewHalfball; }));
  Command(kViewDirection);
  EXPECT_FALSE(window.FloatPanel().IsTurnedOver());
  EXPECT_FALSE(Renderer().State().upsideDown);

  // No view button sends another value.
  Command(7);
  // Command has already delivered the value, so nothing needs waiting for. The requested mode is
  // checked because the current one may lag behind a request.
  EXPECT_EQ(window.Player().ViewMode(), kViewHalfball);
  EXPECT_EQ(Renderer().State().requestedMode, kViewHalfball);
}

TEST_F(ViewNavigation, SphereAndTileOfATwoToOneStillFollowTheMouse) {
  OpenStill(kMedia + "/pano_800x400.jpg", kViewSphere);
  const int sphere = kViewSphere;
  Renderer().EditModel(sphere, [](CShapeModel& m) { m.yaw = 100.0f; });
  // 30 pixels left, at the still's next redraw.
  Drag(QPoint(500, 250), QPoint(470, 250));
  // Dragging left raises the yaw: with a diagonal of 1000 it would go from 100 to 118.
  const float expectedYaw = 100.0f + 30.0f * 600.0f / Diagonal();
  ASSERT_TRUE(WaitUntil([&] { return std::fabs(ViewOf(sphere).yaw - expectedYaw) < 1e-3f; }))
      << ViewOf(sphere).yaw << " vs " << expectedYaw;
  Release(QPoint(470, 250));

  // Two wheel steps forward before a redraw narrow the view by 10, not 20.
  for (int step = 0; step < 2; ++step) {
    QWheelEvent wheel(QPointF(500, 250), QPointF(500, 250), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window.VideoSurface(), &wheel);
  }
  ASSERT_TRUE(WaitUntil([&] { return ViewOf(sphere).fov != 126.0f; }));
  // Gives a second narrowing time to show up. One step takes 126 to 116, two would end at 106.
  QTest::qWait(100);
  EXPECT_EQ(ViewOf(sphere).fov, 116.0f);

  Command(kViewTile);
  const int tile = kViewTile;
  ASSERT_TRUE(WaitUntil([&] { return CurrentMode() == tile; }));
  // The wheel steps narrowed the sphere's model only; the tile has its own view.
  EXPECT_EQ(ViewOf(tile).fov, 80.0f);
  Drag(QPoint(500, 100), QPoint(500, 400));  // far down: the tile stops at 90
  ASSERT_TRUE(WaitUntil([&] { return ViewOf(tile).pitch == 90.0f; }));
  Release(QPoint(500, 400));

  Command(kViewDirection);
  // The old pitch of 90 already lies within the new range, so bounding alone would leave it there;
  // the turn moves it by 180.
  ASSERT_TRUE(WaitUntil([&] { return ViewOf(tile).pitch == 270.0f; }))
      << "turned over, the tile's pitch runs from 90 to 270";
  Command(kViewReset);
  ASSERT_TRUE(WaitUntil([&] { return !ViewOf(tile).resetPending; }));
  // 180 is the middle of 90..270, so unlike in the dome view no bound alters the reset pitch.
  EXPECT_EQ(ViewOf(tile).pitch, 180.0f);
  EXPECT_EQ(ViewOf(tile).yaw, 0.0f);
}

TEST_F(ViewNavigation, AVideoTurnsAtItsNextDrawnFrame) {
  window.OpenAtStart(kMedia + "/pano_640x320.mp4");
  auto framesDrawn = [&] {
    // Counts as no frames while there is no renderer yet, so the wait below can poll from the
    // moment of opening.
    if (!window.Player().Renderer()) return std::uint64_t{0};
    return Renderer().Statistics().framesDrawn;
  };
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing && framesDrawn() > 0; }));
  const int sphere = kViewSphere;
  ASSERT_EQ(CurrentMode(), sphere);
  // Read from the model instead of assumed, as the expected yaw is counted from it.
  const float startYaw = ViewOf(sphere).yaw;

  Drag(QPoint(500, 250), QPoint(460, 250));
  const float turned = startYaw + 40.0f * 600.0f / Diagonal();
  ASSERT_TRUE(WaitUntil([&] { return std::fabs(ViewOf(sphere).yaw - turned) < 1e-3f; }))
      << ViewOf(sphere).yaw << " vs " << turned;
  // The pointer leaves before the button comes up: no glide follows.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&window.VideoSurface(), &leave);
  Release(QPoint(460, 250));
  const std::uint64_t framesAtRelease = framesDrawn();
  // Waits for at least three more frames, for example from 10 to 13, so that a speed queued at the
  // release would have reached the model.
  ASSERT_TRUE(WaitUntil([&] { return framesDrawn() > framesAtRelease + 2; }));
  EXPECT_EQ(ViewOf(sphere).yawVelocity, 0.0f) << "no release speed was queued";

  // Stops playback through the player's own event message, and the wait after it keeps the window
  // from being destroyed while the video still plays.
  platform::PostWindowMessage(&window, player::UM_PLAYER_EVENT,
                              player::PackPlayerEvent({player::kNotifyStopped, 0}),
                              player::kStopByUserInterface);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Stopped; }));
}

TEST_F(ViewNavigation, AFileDroppedOnThePictureReplacesIt) {
  OpenStill(kMedia + "/pano_800x400.jpg", kViewSphere);
  DropOnSurface({kSim + "/single_photo_1440x1080.jpg", kMedia + "/pano_640x320.mp4",
                 kMedia + "/plain_300x200.bmp"});
  // A renderer exists already from the first still, so only the change from sphere to half ball
  // tells that the dropped photo has taken over.
  ASSERT_TRUE(WaitUntil([&] {
    return window.Player().Renderer() && window.Player().Renderer()->State().appliedMode == kViewHalfball;
  }));
  EXPECT_EQ(window.CurrentPath(), kSim + "/single_photo_1440x1080.jpg") << "the first file only";
  EXPECT_TRUE(window.IsStill());
  EXPECT_EQ(window.Player().CameraType(), 1);

  // Now the video comes first, which also covers the change from a still to playback on the same
  // surface.
  DropOnSurface({kMedia + "/pano_640x320.mp4", kMedia + "/pano_800x400.jpg"});
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_EQ(window.CurrentPath(), kMedia + "/pano_640x320.mp4");
  EXPECT_FALSE(window.IsStill());
  EXPECT_TRUE(window.VideoSurface().isVisible());
  EXPECT_TRUE(dialogs.messageBoxes.empty());
  platform::PostWindowMessage(&window, player::UM_PLAYER_EVENT,
                              player::PackPlayerEvent({player::kNotifyStopped, 0}),
                              player::kStopByUserInterface);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Stopped; }));
}

}  // namespace
