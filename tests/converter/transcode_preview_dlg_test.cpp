// The converter's preview pane on its own: a parent window records what the
// pane posts it; the media engine, the renderer and the range slider are
// the real ones, driven by mouse events.
#include "converter/transcode_preview_dlg.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "converter/converter_messages.h"
#include "platform/dialog_service.h"
#include "stitch/calibration.h"
#include "support/range_slider_drag.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
const QString kVideo = kSim + "/dual_video_960x480_6s.mp4";  // 6 s

// The converter's place: counts the pane's requests to refresh the output.
class Owner : public QWidget, public platform::MessageTarget {
 public:
  platform::LResult WindowProc(unsigned message, platform::WParam, platform::LParam) override {
    if (message == converter::UM_REFRESH_OUTPUT) ++refreshes;
    return 0;
  }
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
  int refreshes = 0;
};

class PreviewPane : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    owner.resize(660, 470);
    pane.setGeometry(11, 75, 640, 380);
    pane.LayoutPreview();
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }
  void TearDown() override { platform::SetDialogService(nullptr); }

  void OpenPausedVideo(const QString& path) {
    pane.OpenPreview(path, false);
    ASSERT_TRUE(WaitUntil([&] { return pane.LengthKnown() && pane.PlaybackState() == Paused; }));
  }

  platform::ScriptedDialogs dialogs;
  Owner owner;
  CTranscodePreviewDlg pane{&owner};
};

TEST(PreviewTime, ShowsWholeSecondsOfTheLengthAtAPercentage) {
  const struct {
    std::int64_t lengthMs;
    int percent;
    const char* text;
  } cases[] = {{90000, 10, "00:00:09"},       {90000, 50, "00:00:45"},
               {3725000, 100, "01:02:05"},    {60000, 25, "00:00:15"},
               // 7 hours: the product overflows 32 bits.
               {25200000, 100, "07:00:00"},   {25200000, 50, "03:30:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewTimeAt(c.lengthMs, c.percent), c.text) << c.lengthMs << " " << c.percent;
  }
}

TEST_F(PreviewPane, LaysOutItsChildrenForItsSize) {
  const int w = 640, h = 380, a = h * 4 / 5 + 18;
  EXPECT_EQ(pane.VideoSurface().geometry(), QRect(13, 20, w - 26, a));
  EXPECT_EQ(pane.PlayButton().geometry(), QRect(w / 2 - 9, h - 20, 18, 16));
  EXPECT_EQ(pane.RangeSlider().geometry(), QRect(13, a + 22, w - 26, 16));
  EXPECT_EQ(pane.StartLabel().geometry(), QRect(13, h - 18, 50, 14));
  EXPECT_EQ(pane.EndLabel().geometry(), QRect(w - 64, h - 18, 51, 14));
  EXPECT_FALSE(pane.RangeSlider().isEnabled());
  EXPECT_FALSE(pane.PlayButton().isEnabled());
  EXPECT_EQ(pane.VideoSurface().focusPolicy(), Qt::NoFocus);
}

TEST_F(PreviewPane, AVideoPausesOnItsFirstFramesWithItsLength) {
  OpenPausedVideo(kVideo);
  EXPECT_EQ(pane.MediaLength(), 6000);
  EXPECT_EQ(pane.EndLabel().text(), "00:00:06");
  EXPECT_EQ(pane.StartLabel().text(), "00:00:00");
  EXPECT_TRUE(pane.PlayButton().isEnabled());
  EXPECT_TRUE(pane.RangeSlider().isEnabled());
  EXPECT_TRUE(pane.VideoSurface().isVisible());
  EXPECT_EQ(pane.RangeStart(), 0);
  EXPECT_EQ(pane.RangeEnd(), 100);
  EXPECT_TRUE(dialogs.messageBoxes.empty());
}

// The markers set the range, their labels and the output name's refresh;
// playback stops at the right marker and goes back to the left one.
// The preview reads a camera file's calibration block once when it opens
// it (and again when it opens the file anew at the end of the media).
TEST_F(PreviewPane, ReadsACameraFilesCalibrationOncePerOpen) {
  const long before = stitch::calibration_blocks_decoded();
  OpenPausedVideo(kVideo);
  EXPECT_EQ(stitch::calibration_blocks_decoded() - before, 1);
}

TEST_F(PreviewPane, TheRangeSliderMarksThePartToKeep) {
  OpenPausedVideo(kVideo);
  testing_support::DragRangeThumb(pane.RangeSlider(), true, 25);
  EXPECT_EQ(pane.RangeStart(), 25);
  EXPECT_EQ(pane.StartLabel().text(), "00:00:01");  // 1.5 s
  testing_support::DragRangeThumb(pane.RangeSlider(), false, 50);
  EXPECT_EQ(pane.RangeEnd(), 50);
  EXPECT_EQ(pane.EndLabel().text(), "00:00:03");
  QCoreApplication::processEvents();
  EXPECT_GE(owner.refreshes, 2);

  // Play from the left marker: it pauses at the right one and goes back.
  QTest::mouseClick(&pane.PlayButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return pane.PlaybackState() == Playing; }));
  ASSERT_TRUE(WaitUntil([&] { return pane.PlaybackState() == Paused; }, 15000));
  ASSERT_TRUE(WaitUntil([&] {
    return pane.Player().GetTime() >= 1400 && pane.Player().GetTime() < 2500;
  }));
  QTest::qWait(500);
  EXPECT_EQ(pane.PlaybackState(), Paused) << "a late position does not start it again";
}

// The end of the media as the engine reports it through the pane's
// notification function. (Played to its end, a video may instead report
// the position 100 first, which the right marker at 100 handles the same
// way: the end-of-media path is driven here so that it is the one tested.)
TEST_F(PreviewPane, TheEndOfTheMediaOpensItAgainAtTheLeftMarker) {
  OpenPausedVideo(kVideo);
  testing_support::DragRangeThumb(pane.RangeSlider(), true, 50);
  QTest::mouseClick(&pane.PlayButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return pane.PlaybackState() == Playing; }));
  const std::uint32_t open = pane.Player().OpenGeneration();
  NotifyPreviewPane(&pane.Player(), player::kNotifyStopped, 0, 0, open);
  ASSERT_TRUE(WaitUntil([&] { return pane.Player().OpenGeneration() > open; }));
  ASSERT_TRUE(WaitUntil([&] { return pane.PlaybackState() == Paused; }));
  ASSERT_TRUE(WaitUntil([&] { return pane.Player().GetTime() >= 2800; }));
  EXPECT_LT(pane.Player().GetTime(), 4500);
  // An end of an earlier open, still queued, changes nothing.
  const std::uint32_t reopened = pane.Player().OpenGeneration();
  NotifyPreviewPane(&pane.Player(), player::kNotifyStopped, 0, 0, open);
  QTest::qWait(300);
  EXPECT_EQ(pane.Player().OpenGeneration(), reopened);
  EXPECT_EQ(pane.PlaybackState(), Paused);
}

TEST_F(PreviewPane, AStillImageIsRedrawnAndCannotBeTrimmed) {
  pane.OpenPreview(kSim + "/dual_photo_1920x960_plain.jpg", true);
  ASSERT_TRUE(WaitUntil([&] { return pane.VideoSurface().isVisible(); }));
  EXPECT_TRUE(pane.IsTimerRunning(CTranscodePreviewDlg::kTimerStillRedraw));
  EXPECT_FALSE(pane.RangeSlider().isEnabled());
  EXPECT_FALSE(pane.PlayButton().isEnabled());
  EXPECT_EQ(pane.EndLabel().text(), "00:00:00");
  const std::uint64_t drawn = pane.Player().Renderer()->Statistics().framesDrawn;
  ASSERT_TRUE(WaitUntil([&] { return pane.Player().Renderer()->Statistics().framesDrawn > drawn + 5; }));
}

TEST_F(PreviewPane, ARefusedFileNamesWhyAndStaysStopped) {
  pane.OpenPreview(QString(NIVARO_TEST_MEDIA_DIR) + "/plain_320x180.mp4", false);
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(dialogs.messageBoxes[0].text, "This file is not captured by a qualified camera!");
  EXPECT_EQ(pane.PlaybackState(), Idle);
  EXPECT_FALSE(pane.LengthKnown());
}

// A second file replaces the first: its own length, not the first's.
TEST_F(PreviewPane, ASecondFileReplacesTheFirst) {
  OpenPausedVideo(kVideo);
  testing_support::DragRangeThumb(pane.RangeSlider(), true, 40);
  pane.OpenPreview(kSim + "/dual_video_1920x960_seam.mp4", false);
  EXPECT_FALSE(pane.LengthKnown());
  EXPECT_EQ(pane.RangeStart(), 0);
  ASSERT_TRUE(WaitUntil([&] { return pane.LengthKnown() && pane.PlaybackState() == Paused; }));
  EXPECT_EQ(pane.MediaLength(), 1000);
  EXPECT_EQ(pane.EndLabel().text(), "00:00:01");
}

}  // namespace
