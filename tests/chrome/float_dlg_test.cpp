// The floating view panel on its own: the buttons it chooses for real
// camera files and panoramas, their places and what they post.
#include "chrome/float_dlg.h"

#include <gtest/gtest.h>

#include <QTest>

#include "chrome/chrome_messages.h"
#include "mediainfo/media_info.h"
#include "player/media_files.h"
#include "stitch/calibration.h"
#include "support/message_recorder.h"

namespace {

using testing_support::RecordedMessage;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kSim = NIVARO_SIM_MEDIA_DIR;

// Configures panel for path with what the player core reads of it before
// an open: the camera type and the frame size of the photo or video.
void ConfigureFor(CFloatDlg& panel, const QString& path) {
  // The one flag decides both how the size is measured and what the panel is told, so the two
  // cannot disagree.
  const bool still = IsStillImageFile(path);
  const mediainfo::MediaSize size = mediainfo::QueryMediaSize(path.toStdWString(), still);
  panel.ConfigureForMedia(stitch::get_camera_type(path.toUtf8().constData()), size.width,
                          size.height, still);
}

// The panel's parent is a recorder, so what the panel posts can be read back as a list and
// compared whole.
class FloatPanel : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(1024, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Placed in screen coordinates derived from the parent's. The width of 1024 is what the
    // placement test measures from.
    panel.setGeometry(parent.geometry().left(), parent.geometry().top() + 29, 1024,
                      CFloatDlg::kHeight);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Drops what was posted while the windows came up, so each test starts with an empty record.
    parent.Take();
  }
  // The ids of the buttons shown, in the order of the table below.
  std::vector<int> Shown() {
    std::vector<int> shown;
    for (int id : kAll)
      if (panel.Button(id)->isVisible()) shown.push_back(id);
    return shown;
  }
  // Take empties the record, so each call returns only the commands since the last one. Other
  // messages, such as the hover cues a click may bring along, are thrown away with it.
  std::vector<RecordedMessage> Commands() {
    std::vector<RecordedMessage> kept;
    for (const RecordedMessage& m : parent.Take())
      if (m.message == chrome::UM_VIEW_COMMAND) kept.push_back(m);
    return kept;
  }
  // Shown reports in this order and the tests compare whole vectors, so expected lists must follow
  // it. A button left out here would never be reported.
  static constexpr int kAll[] = {CFloatDlg::kDirectionId, CFloatDlg::kResetId,
                                 CFloatDlg::kSphereId,    CFloatDlg::kTileId,
                                 CFloatDlg::kHalfballId,  CFloatDlg::kIndomeId,
                                 CFloatDlg::kLayerId};
  // Must stay before the panel: the panel is built with it as parent and has to be destroyed
  // first. Otherwise the parent's destructor would delete a child that is a member and not on the
  // heap.
  testing_support::MessageRecorder parent;
  CFloatDlg panel{&parent};
};

TEST_F(FloatPanel, ChoosesTheButtonsThatSuitTheFile) {
  using F = CFloatDlg;
  const std::vector<int> sphereViews = {F::kDirectionId, F::kResetId, F::kSphereId, F::kTileId};
  const std::vector<int> domeViews = {F::kDirectionId, F::kResetId, F::kHalfballId,
                                      F::kIndomeId, F::kLayerId};
  const struct {
    QString path;
    std::vector<int> shown;
    // 0 stands for no view button, as for the plain video, and skips the image check.
    int selected;  // the view button drawn selected
  } cases[] = {
      {kSim + "/single_video_1920x1080.mp4", domeViews, F::kHalfballId},
      {kMedia + "/pano_3840x1920.mp4", sphereViews, F::kSphereId},
      {kSim + "/dual_video_1920x960_seam.mp4", sphereViews, F::kSphereId},
      {kSim + "/single_photo_1440x1080.jpg", domeViews, F::kHalfballId},
      {kMedia + "/plain_320x180.mp4", {}, 0},
      {kSim + "/dual_photo_1920x960_plain.jpg", sphereViews, F::kSphereId},
  };
  // The image each button shows while selected. A case with another selected button needs an entry
  // here, since at() throws on a missing key.
  const std::map<int, int> selectedImage = {{F::kSphereId, 413}, {F::kHalfballId, 417}};
  // The same panel goes through all cases, so buttons left over from the file before would show up
  // as well: the plain video has to hide the sphere views of the case above it.
  for (const auto& c : cases) {
    ConfigureFor(panel, c.path);
    EXPECT_EQ(Shown(), c.shown) << c.path.toStdString();
    if (c.selected) {
      EXPECT_EQ(panel.Button(c.selected)->NormalImageId(), selectedImage.at(c.selected));
    }
  }
}

TEST_F(FloatPanel, AStillImageIsMeasuredAsAnImageAndAVideoAsAVideo) {
  ConfigureFor(panel, kSim + "/single_photo_1440x1080.jpg");
  EXPECT_TRUE(panel.IsStill());
  EXPECT_EQ(QSize(panel.MediaWidth(), panel.MediaHeight()), QSize(1440, 1080));
  EXPECT_EQ(panel.CameraType(), 1);
  // Configured again without a new panel, so the flag, the size and the camera type of the photo
  // must all be replaced.
  ConfigureFor(panel, kSim + "/dual_video_1920x960_seam.mp4");
  EXPECT_FALSE(panel.IsStill());
  EXPECT_EQ(QSize(panel.MediaWidth(), panel.MediaHeight()), QSize(1920, 960));
  EXPECT_EQ(panel.CameraType(), 2);
}

TEST_F(FloatPanel, PlacesTheButtonsFromTheRight) {
  const int w = panel.width();
  ConfigureFor(panel, kSim + "/single_photo_1440x1080.jpg");
  // With a width of 1024, Direction spans 984 to 1014 and leaves 10 pixels at the right edge.
  // Reset starts at 944 and the first view button at 904, each after a gap of 10. Further view
  // buttons follow without a gap, at 874 and 844.
  EXPECT_EQ(panel.Button(CFloatDlg::kDirectionId)->geometry(), QRect(w - 40, 0, 30, 30));
  EXPECT_EQ(panel.Button(CFloatDlg::kResetId)->geometry(), QRect(w - 80, 0, 30, 30));
  EXPECT_EQ(panel.Button(CFloatDlg::kHalfballId)->geometry(), QRect(w - 120, 0, 30, 30));
  EXPECT_EQ(panel.Button(CFloatDlg::kIndomeId)->geometry(), QRect(w - 150, 0, 30, 30));
  EXPECT_EQ(panel.Button(CFloatDlg::kLayerId)->geometry(), QRect(w - 180, 0, 30, 30));
  ConfigureFor(panel, kSim + "/dual_photo_1920x960_plain.jpg");
  // Takes the place Half ball had: a view button's position depends on its rank among the views
  // shown, not on its id.
  EXPECT_EQ(panel.Button(CFloatDlg::kSphereId)->geometry(), QRect(w - 120, 0, 30, 30));
  EXPECT_EQ(panel.Button(CFloatDlg::kTileId)->geometry(), QRect(w - 150, 0, 30, 30));
}

TEST_F(FloatPanel, ViewButtonsPostTheirModeAndMoveTheSelection) {
  using F = CFloatDlg;
  ConfigureFor(panel, kSim + "/single_photo_1440x1080.jpg");
  QTest::mouseClick(panel.Button(F::kIndomeId), Qt::LeftButton);
  QTest::mouseClick(panel.Button(F::kLayerId), Qt::LeftButton);
  EXPECT_EQ(Commands(), (std::vector<RecordedMessage>{{chrome::UM_VIEW_COMMAND, 0, 4},
                                                      {chrome::UM_VIEW_COMMAND, 0, 5}}));
  // Only the last button clicked stays selected. Half ball, selected by the configuration, goes
  // from 417 to 416, and In-dome is back to its plain image after the second click.
  EXPECT_EQ(panel.Button(F::kLayerId)->NormalImageId(), 421);
  EXPECT_EQ(panel.Button(F::kIndomeId)->NormalImageId(), 418);
  EXPECT_EQ(panel.Button(F::kHalfballId)->NormalImageId(), 416);

  ConfigureFor(panel, kSim + "/dual_photo_1920x960_plain.jpg");
  QTest::mouseClick(panel.Button(F::kTileId), Qt::LeftButton);
  // The earlier call took the first two commands away, so only the Tile click is left.
  EXPECT_EQ(Commands(), (std::vector<RecordedMessage>{{chrome::UM_VIEW_COMMAND, 0, 1}}));
  EXPECT_EQ(panel.Button(F::kTileId)->NormalImageId(), 419);
  EXPECT_EQ(panel.Button(F::kSphereId)->NormalImageId(), 412);
  QTest::mouseClick(panel.Button(F::kResetId), Qt::LeftButton);
  EXPECT_EQ(Commands(), (std::vector<RecordedMessage>{{chrome::UM_VIEW_COMMAND, 0, 9}}));
}

TEST_F(FloatPanel, DirectionTurnsOverAndBack) {
  ConfigureFor(panel, kSim + "/dual_photo_1920x960_plain.jpg");
  CButtonEx& direction = *panel.Button(CFloatDlg::kDirectionId);
  EXPECT_EQ(direction.NormalImageId(), 431);
  QTest::mouseClick(&direction, Qt::LeftButton);
  EXPECT_TRUE(panel.IsTurnedOver());
  EXPECT_EQ(direction.NormalImageId(), 430);
  QTest::mouseClick(&direction, Qt::LeftButton);
  EXPECT_FALSE(panel.IsTurnedOver());
  EXPECT_EQ(direction.NormalImageId(), 431);
  // Both clicks post the same value, so the message does not tell which way the view is turned.
  // The receiver has to ask the panel's IsTurnedOver.
  EXPECT_EQ(Commands(), (std::vector<RecordedMessage>{{chrome::UM_VIEW_COMMAND, 0, 8},
                                                      {chrome::UM_VIEW_COMMAND, 0, 8}}));
}

TEST_F(FloatPanel, HoverAndLeavePostTheShowAndHideCues) {
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QCoreApplication::sendEvent(&panel, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&panel, &leave);
  // Compares the whole record and not just the view commands, so an extra message of any kind
  // would fail the test too.
  EXPECT_EQ(parent.Take(), (std::vector<RecordedMessage>{{chrome::UM_FLOAT_HOVER, 0, 0},
                                                         {chrome::UM_FLOAT_LEAVE, 0, 0}}));
}

}  // namespace
