// The seek bar and the volume bar on a real window: what they post to the
// parent, the seek thumb's hover life, the volume level's width.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "skin/skin_messages.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/slider_math.h"
#include "skin/slider_volume.h"
#include "skin_test_support.h"
#include "support/wait.h"

namespace {

using skin_test::MessageLog;
using skin_test::Snapshot;
using testing_support::WaitUntil;

constexpr QRgb kPlayed = 0xFF0D55E7;

bool IsWhitish(QRgb pixel) {
  return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

class SeekBar : public testing::Test {
 protected:
  void SetUp() override {
    seek.setParent(&window);
    seek.setObjectName("1069");
    seek.setGeometry(20, 20, 300, 15);
    seek.setRange(0, 100);
    ASSERT_TRUE(skin_test::ShowAndWait(window));
    skin_test::PointAway();
  }
  std::vector<skin_test::Message> Scrolls() {
    std::vector<skin_test::Message> scrolls;
    for (const auto& m : window.Delivered())
      if (m.message == skin::WM_HSCROLL) scrolls.push_back(m);
    return scrolls;
  }
  MessageLog window;
  CSliderCtrlEx seek;
};

TEST_F(SeekBar, ClickPostsTrackThenPositionAtRelease) {
  // Halfway along a channel as wide as the bar: 0 + 0.5 + 0.5 x 100.
  QTest::mousePress(&seek, Qt::LeftButton, {}, {150, 7});
  auto scrolls = Scrolls();
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(skin::ScrollCode(scrolls[0].wParam), skin::TB_THUMBTRACK);
  EXPECT_EQ(skin::ScrollPosition(scrolls[0].wParam), 50);
  EXPECT_EQ(scrolls[0].lParam, 1069);
  EXPECT_EQ(seek.ThumbX(), 150);

  QTest::mouseRelease(&seek, Qt::LeftButton, {}, {150, 7});
  scrolls = Scrolls();
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(skin::ScrollCode(scrolls[1].wParam), skin::TB_THUMBPOSITION);
  EXPECT_EQ(skin::ScrollPosition(scrolls[1].wParam), 50);
  EXPECT_EQ(seek.value(), 50);
  EXPECT_FALSE(seek.IsDragging());
}

TEST_F(SeekBar, PressAndReleaseOnTheCurrentPositionPostsNothing) {
  seek.setValue(50);
  QTest::mousePress(&seek, Qt::LeftButton, {}, {150, 7});
  QTest::mouseRelease(&seek, Qt::LeftButton, {}, {150, 7});
  EXPECT_TRUE(Scrolls().empty());
}

TEST_F(SeekBar, DragTracksEveryChangeAndEndsAtTheRightEnd) {
  QTest::mousePress(&seek, Qt::LeftButton, {}, {30, 7});
  QTest::mouseMove(&seek, {90, 7});
  QTest::mouseMove(&seek, {90, 7});
  QTest::mouseMove(&seek, {400, 7});
  QTest::mouseRelease(&seek, Qt::LeftButton, {}, {400, 7});
  const auto scrolls = Scrolls();
  ASSERT_EQ(scrolls.size(), 4u);  // 10, 30, 100 and the release
  EXPECT_EQ(skin::ScrollPosition(scrolls[0].wParam), 10);
  EXPECT_EQ(skin::ScrollPosition(scrolls[1].wParam), 30);
  EXPECT_EQ(skin::ScrollPosition(scrolls[2].wParam), 100);
  EXPECT_EQ(skin::ScrollCode(scrolls[3].wParam), skin::TB_THUMBPOSITION);
  EXPECT_EQ(seek.ThumbX(), 300);  // clamped to the client width
}

TEST_F(SeekBar, ThumbShowsOnlyWhileThePointerIsOnItAndTwoSecondsAfter) {
  seek.SetThumbPercent(40);
  EXPECT_EQ(seek.ThumbX(), 120);
  EXPECT_EQ(skin_test::CountOf(Snapshot(seek), IsWhitish), 0);

  skin_test::PointAt(seek, {200, 7});
  ASSERT_TRUE(WaitUntil([&] { return seek.IsHovered(); }, 5000));
  const QImage shown = Snapshot(seek);
  EXPECT_GT(skin_test::CountOf(shown, IsWhitish), 20);
  // The played part ends at the drawn thumb x.
  EXPECT_EQ(shown.pixel(5, 8), kPlayed);
  EXPECT_NE(shown.pixel(140, 8), kPlayed);

  // Started before the pointer leaves: moving it may already deliver the
  // leave, and the bar's own delay starts there.
  QElapsedTimer left;
  left.start();
  skin_test::PointAway();
  QCoreApplication::processEvents();
  EXPECT_TRUE(seek.IsHovered());
  EXPECT_GT(skin_test::CountOf(Snapshot(seek), IsWhitish), 20);
  ASSERT_TRUE(WaitUntil([&] { return !seek.IsHovered(); }, 8000));
  EXPECT_GE(left.elapsed(), CSliderCtrlEx::kHideDelayMs * 95 / 100);
  EXPECT_EQ(skin_test::CountOf(Snapshot(seek), IsWhitish), 0);
}

TEST_F(SeekBar, ThumbStaysWholeAtTheRightEnd) {
  seek.SetThumbPercent(100);
  EXPECT_EQ(seek.ThumbImageRect(), QRect(300 - 20, -1, 26, 18));
  seek.SetThumbPercent(-5);
  EXPECT_EQ(seek.ThumbX(), 0);
}

TEST(SliderMath, PositionFromPointer) {
  struct Case {
    int x, left, width, min, max, current, expected;
  } cases[] = {
      {150, 0, 300, 0, 100, 7, 50},   // middle
      {0, 0, 300, 0, 100, 7, 0},      // left end
      {-40, 0, 300, 0, 100, 7, 0},    // left of the channel: kept in range
      {500, 0, 300, 0, 100, 7, 100},  // right of it
      {1, 0, 3, 0, 100, 7, 33},       // 33.3 + 0.5
      {2, 0, 3, 0, 100, 7, 67},       // 66.7 + 0.5: the nearest position
      {47, 7, 80, 0, 80, 7, 40},      // a channel that starts at 7
      {10, 0, 0, 0, 100, 7, 7},       // no channel: unchanged
      {10, 0, 100, 5, 5, 5, 5},       // empty range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(skin::PositionFromPointer(c.x, c.left, c.width, c.min, c.max, c.current), c.expected)
        << "pointer " << c.x;
  }
}

TEST(SliderMath, VolumeLevelWidth) {
  EXPECT_EQ(skin::VolumeLevelWidth(100, 100), 95);  // 95.9 rounded down
  EXPECT_EQ(skin::VolumeLevelWidth(0, 100), 0);
  EXPECT_EQ(skin::VolumeLevelWidth(80, 105), 80);  // the player's full volume
  EXPECT_EQ(skin::VolumeLevelWidth(50, 70), 33);
}

class VolumeBar : public testing::Test {
 protected:
  void SetUp() override {
    volume = std::make_unique<CSliderVolume>(&window);
    volume->setObjectName("1043");
    volume->setGeometry(20, 20, 200, 25);
    volume->setRange(0, 100);
    ASSERT_TRUE(skin_test::ShowAndWait(window));
  }
  MessageLog window;
  // Without a visible thumb, so the whole level can be counted.
  skin_test::ScopedSkinImage noThumb{CSliderVolume::kThumbImage, skin_test::Filled({11, 11}, 0)};
  std::unique_ptr<CSliderVolume> volume;
};

TEST_F(VolumeBar, LevelIsPositionTimesWidthTimes47Over4900) {
  volume->setValue(50);
  const QImage shown = Snapshot(*volume);
  int level = 0;
  for (int x = 0; x < shown.width(); ++x) level += shown.pixel(x, 11) == kPlayed ? 1 : 0;
  EXPECT_EQ(level, 50 * 200 * 47 / 4900);
  EXPECT_EQ(shown.pixel(CSliderVolume::kLevelLeft, 11), kPlayed);
  EXPECT_EQ(shown.pixel(CSliderVolume::kLevelLeft, 12), kPlayed);
  EXPECT_NE(shown.pixel(CSliderVolume::kLevelLeft, 13), kPlayed);  // the level is 2 rows
}

TEST_F(VolumeBar, ClickAtTheLevelEndPicksThatPositionAndHandsOnTheFocus) {
  window.setFocusPolicy(Qt::StrongFocus);
  // The channel spans the level's travel: 7 .. 7 + 95 for 0..100.
  const int x = CSliderVolume::kLevelLeft + skin::VolumeLevelWidth(40, 200);
  QTest::mouseClick(volume.get(), Qt::LeftButton, {}, {x, 12});
  EXPECT_EQ(volume->value(), 40);
  const auto& messages = window.Delivered();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(skin::ScrollCode(messages[1].wParam), skin::TB_THUMBPOSITION);
  EXPECT_EQ(messages[1].lParam, 1043);
  EXPECT_FALSE(volume->hasFocus());
}

TEST_F(VolumeBar, BackgroundIsABandOfItsImage) {
  // Rows numbered in red: band 7 of 40 on a 40-row image begins at row 7
  // and is the bar's 25 rows high.
  skin_test::ScopedSkinImage rows(9201, skin_test::Drawn({60, 40}, [](int x, int y) {
                                    return qRgb(y * 6, x == 0 ? 0 : 255, 0);
                                  }));
  // Stretching the column sideways may round a level off; a row off is 6.
  volume->SetVolumeImages(7, 40, 9201);
  const QImage shown = Snapshot(*volume);
  EXPECT_NEAR(qRed(shown.pixel(150, 0)), 7 * 6, 2);
  EXPECT_NEAR(qRed(shown.pixel(150, 24)), 31 * 6, 2);
  EXPECT_EQ(qGreen(shown.pixel(150, 24)), 0);
  // y0 = 0: the first column (green 0) stretched over all 25 rows.
  volume->SetVolumeImages(0, 0, 9201);
  const QImage column = Snapshot(*volume);
  for (int y : {0, 5, 20, 24}) EXPECT_EQ(qGreen(column.pixel(150, y)), 0) << y;
  EXPECT_LT(qRed(column.pixel(150, 0)), 12);
  EXPECT_GT(qRed(column.pixel(150, 24)), 39 * 6 - 12);
}

TEST_F(VolumeBar, EmptyRangeAndNoWidthDrawAndIgnoreClicks) {
  volume->setRange(30, 30);
  volume->resize(0, 25);
  QTest::mouseClick(volume.get(), Qt::LeftButton, {}, {0, 12});
  volume->resize(20, 25);
  EXPECT_FALSE(Snapshot(*volume).isNull());
  QTest::mouseClick(volume.get(), Qt::LeftButton, {}, {10, 12});
  EXPECT_EQ(volume->value(), 30);
  EXPECT_TRUE(window.Delivered().empty());
}

}  // namespace
