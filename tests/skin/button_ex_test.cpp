// CButtonEx on a real window under the X server: state images, frame mode,
// captions, clicks and the tooltip, read back from its pixels.
#include "skin/button_ex.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QToolTip>

#include "skin_test_support.h"
#include "support/wait.h"

namespace {

using skin_test::BoundsOf;
using skin_test::Filled;
using skin_test::ScopedSkinImage;
using skin_test::Snapshot;
using testing_support::WaitUntil;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kUnpainted = 0xFF010000;

constexpr int kNormal = 9101, kHover = 9102, kPressed = 9103, kWide = 9104;

class ButtonOnWindow : public testing::Test {
 protected:
  void SetUp() override {
    button.setParent(&window);
    button.setGeometry(20, 20, 30, 30);
    ASSERT_TRUE(skin_test::ShowAndWait(window));
    skin_test::PointAway();
  }
  void Hover() {
    skin_test::PointAt(button, {15, 15});
    ASSERT_TRUE(WaitUntil([&] { return button.IsHovered(); }, 5000));
  }
  skin_test::MessageLog window;
  CButtonEx button;
};

// A smaller image keeps its size in the middle; a larger one is scaled into
// the whole button on each axis where it is larger.
TEST_F(ButtonOnWindow, CentresASmallImageAndShrinksALargeOne) {
  ScopedSkinImage small(kNormal, Filled({22, 22}, kRed));
  button.SetImages(QBrush(), kNormal, 0, 0);
  EXPECT_EQ(BoundsOf(Snapshot(button), kRed), QRect(4, 4, 22, 22));

  // Left half green, right half yellow: scaled, the halves meet in the
  // middle of the 70-pixel button; drawn unscaled they would meet at 40.
  ScopedSkinImage wide(
      kWide, skin_test::Drawn({80, 80}, [](int x, int) { return x < 40 ? kGreen : kYellow; }));
  button.resize(70, 35);
  button.SetImages(QBrush(), kWide, 0, 0);
  const QImage shown = Snapshot(button);
  EXPECT_EQ(BoundsOf(shown, kGreen), QRect(0, 0, 35, 35));
  EXPECT_EQ(BoundsOf(shown, kYellow), QRect(35, 0, 35, 35));
}

TEST_F(ButtonOnWindow, WithOnlyANormalImageShowsItInEveryState) {
  ScopedSkinImage normal(kNormal, Filled({22, 22}, kRed));
  button.SetImages(QBrush(), kNormal, 0, 0);
  const QRect centred(4, 4, 22, 22);
  EXPECT_EQ(BoundsOf(Snapshot(button), kRed), centred);
  Hover();
  EXPECT_EQ(BoundsOf(Snapshot(button), kRed), centred);
  QTest::mousePress(&button, Qt::LeftButton, {}, {15, 15});
  ASSERT_TRUE(button.isDown());
  EXPECT_EQ(BoundsOf(Snapshot(button), kRed), centred);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {15, 15});
}

// Frame mode: the hover image is a frame 3 pixels inside the edge; a
// pressed 13 x 12 glyph sits one pixel right and down of its normal (8, 9).
TEST_F(ButtonOnWindow, FrameModeDrawsTheFrameAndMovesThePressedGlyph) {
  ScopedSkinImage normal(kNormal, Filled({13, 12}, kRed));
  ScopedSkinImage hover(kHover, Filled({24, 24}, kBlue));
  ScopedSkinImage pressed(kPressed, Filled({13, 12}, kMagenta));
  button.SetFrameImages(kNormal, kHover, kPressed, 0, {});
  button.SetFrameMode(true);

  QImage shown = Snapshot(button);
  EXPECT_EQ(BoundsOf(shown, kRed), QRect(8, 9, 13, 12));
  EXPECT_TRUE(BoundsOf(shown, kBlue).isNull());

  Hover();
  shown = Snapshot(button);
  EXPECT_EQ(BoundsOf(shown, kRed), QRect(8, 9, 13, 12));
  EXPECT_EQ(BoundsOf(shown, kBlue), QRect(3, 3, 24, 24));

  QTest::mousePress(&button, Qt::LeftButton, {}, {15, 15});
  shown = Snapshot(button);
  EXPECT_EQ(BoundsOf(shown, kMagenta), QRect(9, 10, 13, 12));
  EXPECT_TRUE(BoundsOf(shown, kRed).isNull());
  EXPECT_EQ(BoundsOf(shown, kBlue), QRect(3, 3, 24, 24));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {15, 15});

  // Outside frame mode the hover image replaces the glyph.
  button.SetFrameMode(false);
  shown = Snapshot(button);
  EXPECT_EQ(BoundsOf(shown, kBlue), QRect(3, 3, 24, 24));
  EXPECT_TRUE(BoundsOf(shown, kRed).isNull());
}

TEST_F(ButtonOnWindow, LeavingClearsTheHoverLook) {
  ScopedSkinImage normal(kNormal, Filled({13, 12}, kRed));
  ScopedSkinImage hover(kHover, Filled({24, 24}, kBlue));
  button.SetFrameImages(kNormal, kHover, kNormal, 0, {});
  button.SetFrameMode(true);
  Hover();
  skin_test::PointAway();
  ASSERT_TRUE(WaitUntil([&] { return !button.IsHovered(); }, 5000));
  EXPECT_TRUE(BoundsOf(Snapshot(button), kBlue).isNull());
}

// The brightest pixel of a caption drawn on the dark fill is its colour.
QRgb BrightestPixel(const QImage& image) {
  QRgb best = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) > qGray(best)) best = image.pixel(x, y);
  return best & 0xFFFFFF;
}

TEST_F(ButtonOnWindow, DisabledCaptionIsLightGreyOverBackgroundOnly) {
  ScopedSkinImage normal(kNormal, Filled({22, 22}, kRed));
  button.resize(70, 35);
  button.SetImages(QBrush(), kNormal, 0, 0);
  button.SetCaption("Start");
  button.SetCaptionShown(true);
  button.SetCaptionColour(Qt::white);
  EXPECT_EQ(BrightestPixel(Snapshot(button)), 0xFFFFFFu);

  button.setEnabled(false);
  const QImage shown = Snapshot(button);
  EXPECT_EQ(BrightestPixel(shown), CButtonEx::kDisabledCaptionColour & 0xFFFFFF);
  // No disabled image: only the background (here the bare fill) and the
  // caption.
  EXPECT_TRUE(BoundsOf(shown, kRed).isNull());
  EXPECT_EQ(shown.pixel(1, 1), kUnpainted);
}

TEST_F(ButtonOnWindow, DisabledImageAndBrushBackground) {
  ScopedSkinImage disabled(kPressed, Filled({10, 10}, kMagenta));
  button.SetImagesWithDisabled(QBrush(QColor::fromRgb(kGreen)), kNormal, 0, 0, kPressed);
  button.setEnabled(false);
  const QImage shown = Snapshot(button);
  EXPECT_EQ(BoundsOf(shown, kMagenta), QRect(10, 10, 10, 10));
  EXPECT_EQ(shown.pixel(0, 0), kGreen);
}

TEST_F(ButtonOnWindow, SuppressedButtonDrawsNothingOfItsOwn) {
  ScopedSkinImage normal(kNormal, Filled({22, 22}, kRed));
  button.SetImages(QBrush(QColor::fromRgb(kGreen)), kNormal, 0, 0);
  button.SetSuppressed(true);
  const QImage shown = Snapshot(button);
  EXPECT_TRUE(BoundsOf(shown, kRed).isNull());
  EXPECT_TRUE(BoundsOf(shown, kGreen).isNull());
}

TEST_F(ButtonOnWindow, ToggleImagesUseTheHoverFrame) {
  ScopedSkinImage normal(kNormal, Filled({13, 12}, kRed));
  button.SetToggleImages(kNormal, kPressed);
  button.SetFrameMode(true);
  EXPECT_EQ(button.NormalImageId(), kNormal);
  Hover();
  const QImage frame = skin::LoadSkinImage(skin::kHoverFrameImage);
  ASSERT_FALSE(frame.isNull());
  // The compiled-in frame 132 now shows round the glyph: its pixels differ
  // from the bare fill just inside the frame's edge.
  EXPECT_NE(Snapshot(button).pixel(4, 15), kUnpainted);
}

// The second press of a double-click is a press of its own.
TEST_F(ButtonOnWindow, DoubleClickGivesTwoClicks) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton, {}, {15, 15});
  QTest::mouseDClick(&button, Qt::LeftButton, {}, {15, 15});
  QTest::mouseRelease(&button, Qt::LeftButton, {}, {15, 15});
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ButtonOnWindow, TooltipShowsTheLastTextAfterTwoSeconds) {
  button.SetTooltip("", true);
  EXPECT_TRUE(button.TooltipText().isEmpty());
  button.SetTooltip("Open", true);
  button.SetTooltip("Open file", true);
  EXPECT_EQ(button.toolTip(), "Open file");

  QElapsedTimer rested;
  rested.start();
  Hover();
  EXPECT_FALSE(QToolTip::isVisible());
  ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 8000));
  // Qt's coarse timers may fire up to 5 % early.
  EXPECT_GE(rested.elapsed(), CButtonEx::kTooltipDelayMs * 95 / 100);
  EXPECT_EQ(QToolTip::text(), "Open file");
  QToolTip::hideText();
}

// The background slice on a real button.
QRgb ColumnColour(int x) { return qRgb(x * 5, 255 - x * 5, 100); }

class SliceOnButton : public testing::Test {
 protected:
  void SetUp() override {
    button.setParent(&window);
    button.setGeometry(10, 10, 30, 30);
    ASSERT_TRUE(skin_test::ShowAndWait(window));
  }
  skin_test::MessageLog window;
  CButtonEx button;
};

// A 49-pixel-wide image gives its column 24 to the whole button.
TEST_F(SliceOnButton, MiddleColumnOfA49PixelImage) {
  skin_test::ScopedSkinImage columns(
      9401, skin_test::Drawn({49, 30}, [](int x, int) { return ColumnColour(x); }));
  button.SetFrameImages(0, 0, 0, 9401, {0, 0, 0});
  const QImage shown = skin_test::Snapshot(button);
  EXPECT_EQ(skin_test::CountOf(shown, [](QRgb p) { return p != ColumnColour(24); }), 0);
}

TEST_F(SliceOnButton, PieceAtAnOffsetIsCopiedUnscaled) {
  skin_test::ScopedSkinImage grid(
      9402, skin_test::Drawn({255, 40}, [](int x, int y) { return qRgb(x, y * 6, 0); }));
  button.SetFrameImages(0, 0, 0, 9402, {115, 5, 40});
  const QImage shown = skin_test::Snapshot(button);
  for (QPoint at : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 29), QPoint(17, 11)})
    EXPECT_EQ(shown.pixel(at), qRgb(115 + at.x(), (5 + at.y()) * 6, 0));
}

}  // namespace
