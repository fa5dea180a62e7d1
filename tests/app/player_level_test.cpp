// The player's menu on the picture and its Level box: the real window under
// Xvfb with Mesa and the real media engine, a real right click and Menu key
// (xdotool's XTest events, so the toolkit makes its own context-menu
// events), the box's fields typed into, and the picture read back from the
// screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "app/player_menu.h"
#include "app/video_player_dlg.h"
#include "chrome/chrome_messages.h"
#include "platform/dialog_service.h"
#include "player/player_notifications.h"
#include "support/wait.h"
#include "support/x_screen_capture.h"
#include "support/x_server_probe.h"

namespace {

using testing_support::CaptureScreen;
using testing_support::ComparePictures;
using testing_support::WaitUntil;
using testing_support::XServerProbe;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
const QString kDualPhoto = kSim + "/dual_photo_1920x960_plain.jpg";
const QString kSinglePhoto = kSim + "/single_photo_1440x1080.jpg";

// Counts the right-button releases the program has handled: the toolkit
// makes a right press's context-menu event before it handles the release.
class RightReleases : public QObject {
 public:
  RightReleases() { qApp->installEventFilter(this); }
  ~RightReleases() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
      ++count;
    return QObject::eventFilter(watched, event);
  }
};

class PlayerLevel : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
  }
  void TearDown() override { QApplication::closeAllWindows(); }

  void OpenStill(const QString& path) {
    window.OpenAtStart(path);
    ASSERT_TRUE(WaitUntil([&] {
      return window.Player().Renderer() && window.IsStill() && window.VideoSurface().isVisible() &&
             window.View().FramesDrawn() > 0;
    })) << path.toStdString();
    ASSERT_TRUE(dialogs.messageBoxes.empty());
  }

  QPoint SurfacePoint(QPoint local) { return window.VideoSurface().mapToGlobal(local); }
  QPoint SurfaceCentre() { return SurfacePoint(window.VideoSurface().rect().center()); }

  // The real pointer to at (from elsewhere first, so the move is seen), then
  // a right click there; returns once the program has handled it.
  void RightClickAt(QPoint at) {
    probe.MovePointer(at + QPoint(0, 40));
    probe.MovePointer(at);
    ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == at; }));
    const int released = rightReleases.count;
    probe.ClickRight();
    ASSERT_TRUE(WaitUntil([&] { return rightReleases.count > released; }));
  }

  QStringList MenuEntries() {
    QStringList texts;
    for (const QAction* action : window.PictureMenu().actions()) texts << action->text();
    return texts;
  }

  // Picks "Level…" from the open menu with the real pointer.
  void ChooseLevel() {
    QMenu& menu = window.PictureMenu();
    const QAction* level = menu.actions().value(0);
    ASSERT_TRUE(level);
    const QPoint at = menu.mapToGlobal(menu.actionGeometry(const_cast<QAction*>(level)).center());
    probe.MovePointer(at);
    ASSERT_TRUE(WaitUntil([&] { return menu.activeAction() == level; }));
    probe.PressLeft();
    probe.ReleaseLeft();
    ASSERT_TRUE(WaitUntil([&] { return window.Level().isVisible(); }));
  }

  // The picture on the screen once the still has been drawn again after
  // whatever changed before the call.
  QImage Picture() {
    const std::uint64_t drawn = window.View().FramesDrawn();
    EXPECT_TRUE(WaitUntil([&] { return window.View().FramesDrawn() > drawn + 2; }));
    const QWidget& surface = window.VideoSurface();
    return CaptureScreen(QRect(surface.mapToGlobal(QPoint(0, 0)), surface.size()));
  }

  // What the screen shows of the window and what is open over it, once
  // each has been drawn.
  void SaveScreen(const QString& name) {
    QRect area = window.frameGeometry();
    for (QWidget* shown : {static_cast<QWidget*>(&window.PictureMenu()),
                           static_cast<QWidget*>(&window.Level())})
      if (shown->isVisible()) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        area |= shown->frameGeometry();
      }
    Picture();
    testing_support::SaveScreenCapture(area, name);
  }

  platform::ScriptedDialogs dialogs;
  CVideoPlayerDlg window;
  XServerProbe probe;
  RightReleases rightReleases;
};

void ExpectTurn(const stitch::ViewAngles& expected, const stitch::ViewAngles& turn) {
  EXPECT_EQ(turn.yaw, expected.yaw);
  EXPECT_EQ(turn.pitch, expected.pitch);
  EXPECT_EQ(turn.roll, expected.roll);
}

TEST_F(PlayerLevel, ARightClickOnThePictureOpensTheMenuThereAndOnlyThere) {
  // Nothing shown yet: the idle picture has no menu.
  RightClickAt(window.mapToGlobal(window.rect().center()));
  EXPECT_FALSE(window.PictureMenu().isVisible());

  OpenStill(kDualPhoto);
  const QPoint at = SurfacePoint(QPoint(300, 200));
  RightClickAt(at);
  ASSERT_TRUE(WaitUntil([&] { return window.PictureMenu().isVisible(); }));
  EXPECT_EQ(MenuEntries(), QStringList{QString::fromUtf16(u"Level\u2026")});
  EXPECT_EQ(window.PictureMenu().geometry().topLeft(), at);
  probe.PressKey("Escape");
  ASSERT_TRUE(WaitUntil([&] { return !window.PictureMenu().isVisible(); }));

  // The caption bar is not the picture.
  RightClickAt(window.CaptionBar().mapToGlobal(window.CaptionBar().rect().center()));
  EXPECT_FALSE(window.PictureMenu().isVisible());
}

TEST_F(PlayerLevel, TheMenuKeyOpensTheMenuInThePicturesMiddle) {
  OpenStill(kDualPhoto);
  probe.MovePointer(SurfacePoint(QPoint(200, 300)));  // the surface takes the focus
  ASSERT_TRUE(WaitUntil([&] { return window.focusWidget() == &window.VideoSurface(); }));
  probe.PressKey("Menu");
  ASSERT_TRUE(WaitUntil([&] { return window.PictureMenu().isVisible(); }));
  EXPECT_EQ(window.PictureMenu().geometry().topLeft(), SurfaceCentre());
  EXPECT_EQ(MenuEntries().value(0), QString::fromUtf16(kLevelEntryText));
}

TEST_F(PlayerLevel, TheLevelBoxTurnsThePictureAsItsFieldsSay) {
  OpenStill(kDualPhoto);
  const int sphere = kViewSphere;
  ASSERT_EQ(window.Player().Renderer()->State().appliedMode, sphere);
  float startYaw = 0.0f;
  window.Player().Renderer()->InspectModel(sphere, [&](const CShapeModel& m) { startYaw = m.yaw; });
  const QImage unturned = Picture();

  RightClickAt(SurfaceCentre());
  ASSERT_TRUE(WaitUntil([&] { return window.PictureMenu().isVisible(); }));
  SaveScreen("player_level_menu");
  ChooseLevel();
  LevelBox& box = window.Level();
  EXPECT_EQ(box.windowTitle(), "Level");
  EXPECT_FALSE(box.isModal());
  ExpectTurn({0, 0, 0}, box.Fields().Angles());

  // Forward 90 typed in: the view's turn follows each key.
  QDoubleSpinBox& forward = box.Fields().ForwardField();
  forward.setFocus();
  QTest::keyClick(&forward, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&forward, "90");
  ExpectTurn({90, 0, 0}, window.View().Turn());
  const QImage turned = Picture();
  SaveScreen("player_level_box");

  // Forward 90 puts in the middle what the unturned picture shows a quarter
  // turn to the right: the same picture as the view looking 90 further.
  window.View().SetTurn({});
  window.Player().Renderer()->EditModel(sphere, [&](CShapeModel& m) { m.yaw = startYaw + 90.0f; });
  const QImage lookedRight = Picture();
  window.Player().Renderer()->EditModel(sphere, [&](CShapeModel& m) { m.yaw = startYaw - 90.0f; });
  const QImage lookedLeft = Picture();

  const auto same = ComparePictures(turned, lookedRight);
  const auto moved = ComparePictures(turned, unturned);
  const auto mirrored = ComparePictures(turned, lookedLeft);
  std::printf("turned vs looked right: %.2f mean, %.4f far; vs unturned: %.2f, %.4f; "
              "vs looked left: %.2f, %.4f\n",
              same.meanChannel, same.farPixelShare, moved.meanChannel, moved.farPixelShare,
              mirrored.meanChannel, mirrored.farPixelShare);
  // Measured: 0.00 against looking right, 36.9 against the unturned
  // picture and 28.4 against looking left (a turn of the wrong sign).
  EXPECT_LT(same.meanChannel, 2.0);
  EXPECT_GT(moved.meanChannel, 10.0);
  EXPECT_GT(mirrored.meanChannel, 10.0);

  // Closing the box keeps the turn; opening it again shows the turn the
  // picture has.
  window.View().SetTurn({45, 5, -3});
  box.close();
  ExpectTurn({45, 5, -3}, window.View().Turn());
  RightClickAt(SurfaceCentre());
  ASSERT_TRUE(WaitUntil([&] { return window.PictureMenu().isVisible(); }));
  ChooseLevel();
  ExpectTurn({45, 5, -3}, box.Fields().Angles());

  // Reset in the box turns the picture back.
  QTest::mouseClick(&box.Fields().ResetButton(), Qt::LeftButton);
  ExpectTurn({0, 0, 0}, window.View().Turn());
}

TEST_F(PlayerLevel, AnotherFileStartsUnturnedAndTheSameFileKeepsItsTurn) {
  OpenStill(kDualPhoto);
  window.Level().Fields().SetAngles({30, -12, 7});
  window.View().SetTurn({30, -12, 7});

  // The same file again, after a stop.
  QTest::mouseClick(&window.BottomBar().StopButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !window.VideoSurface().isVisible(); }))
      << window.Player().State();
  QTest::mouseClick(&window.BottomBar().PlayButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window.VideoSurface().isVisible(); }));
  ExpectTurn({30, -12, 7}, window.View().Turn());

  // Another file through the open dialog.
  dialogs.openFileAnswers.push_back({kSinglePhoto});
  platform::PostWindowMessage(&window, chrome::UM_OPEN_FILE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] {
    return window.CurrentPath() == kSinglePhoto &&
           window.Player().Renderer()->State().appliedMode == kViewHalfball;
  }));
  ExpectTurn({0, 0, 0}, window.View().Turn());
  ExpectTurn({0, 0, 0}, window.Level().Fields().Angles());
}

}  // namespace
