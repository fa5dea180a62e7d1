// CRangeSlider: its value/pixel rules, how it draws its three images, and
// what dragging and clicking post to the parent.
#include "skin/range_slider.h"

#include <gtest/gtest.h>

#include "skin/skin_messages.h"
#include "skin/slider_math.h"
#include "skin_test_support.h"

namespace {

using skin_test::Message;
using skin_test::MessageLog;
using skin_test::ScopedSkinImage;
using skin_test::Snapshot;

// The four slider colours and the marker colour differ from one another, so BoundsOf and
// single-pixel reads can tell which image painted a spot.
constexpr QRgb kTrackGrey = 0xFF808080;
constexpr QRgb kLeftThumb = 0xFFFF0000;
constexpr QRgb kBand = 0xFF00FF00;
constexpr QRgb kRightThumb = 0xFF0000FF;
constexpr QRgb kMarker = 0xFFFFFFFF;
constexpr int kTrack = 9301, kRange = 9302, kMarkerImage = 9303;
// Serves both as the thumb width handed to the slider and as the width of the thumb columns drawn
// into the range image; the two must agree, or the expected rectangles no longer match the
// colours.
constexpr int kThumb = 13;

// A thumb's width is kept free at each end, so values spread over 260 - 2 * 13 = 234 pixels: value
// 50 lies at 13 + 50 * 234 / 100 = 130, and the ends lie at 13 and 247.
TEST(RangeSliderMath, ValuesAndPixels) {
  // L = 260, t = 13, 0..100: the examples of the rule.
  EXPECT_EQ(skin::RangePixelOfValue(50, 0, 100, 260, 13), 130);
  EXPECT_EQ(skin::RangePixelOfValue(0, 0, 100, 260, 13), 13);
  EXPECT_EQ(skin::RangePixelOfValue(100, 0, 100, 260, 13), 247);
  EXPECT_EQ(skin::RangeValueAtPixel(130, 0, 100, 260, 13), 50);
  EXPECT_EQ(skin::RangeValueAtPixel(13, 0, 100, 260, 13), 0);
  EXPECT_EQ(skin::RangeValueAtPixel(247, 0, 100, 260, 13), 100);
  // Rounded to the nearest: pixel 131 is 50.43, 132 is 50.85.
  EXPECT_EQ(skin::RangeValueAtPixel(131, 0, 100, 260, 13), 50);
  EXPECT_EQ(skin::RangeValueAtPixel(132, 0, 100, 260, 13), 51);
}

// A zero value span or a travel of L - 2t at or below zero falls back to the first pixel, t, or to
// the minimum value.
TEST(RangeSliderMath, EmptyRangeAndNoTravelDoNotDivideByZero) {
  EXPECT_EQ(skin::RangePixelOfValue(40, 40, 40, 260, 13), 13);
  EXPECT_EQ(skin::RangeValueAtPixel(130, 40, 40, 260, 13), 40);
  EXPECT_EQ(skin::RangeValueAtPixel(13, 0, 100, 26, 13), 0);  // exactly 2t wide
  EXPECT_EQ(skin::RangeValueAtPixel(5, 0, 100, 10, 13), 0);   // narrower than 2t
  EXPECT_EQ(skin::RangePixelOfValue(100, 0, 100, 26, 13), 13);
}

// Only the red of the first pixel tells rounding down from rounding to nearest: 1 * 128 / 255 =
// 0.502 must become 0, while the other products give the same result either way.
TEST(RangeSliderImages, PremultipliedAlphaRoundsDown) {
  QImage straight(4, 1, QImage::Format_ARGB32);
  straight.setPixel(0, 0, qRgba(1, 255, 200, 128));  // 0.502 -> 0; 128; 100.4 -> 100
  straight.setPixel(1, 0, qRgba(200, 100, 3, 100));  // 78.4 -> 78; 39.2 -> 39; 1.2 -> 1
  straight.setPixel(2, 0, qRgba(90, 90, 90, 0));
  straight.setPixel(3, 0, qRgba(17, 34, 51, 255));
  const QImage kept = skin::PremultiplyAlpha(straight);
  ASSERT_EQ(kept.format(), QImage::Format_ARGB32_Premultiplied);
  // Read from the scan line because QImage::pixel() would convert the premultiplied values back to
  // straight alpha.
  const auto* row = reinterpret_cast<const QRgb*>(kept.constScanLine(0));
  EXPECT_EQ(row[0], qRgba(0, 128, 100, 128));
  EXPECT_EQ(row[1], qRgba(78, 39, 1, 100));
  EXPECT_EQ(row[2], qRgba(0, 0, 0, 0));
  EXPECT_EQ(row[3], qRgba(17, 34, 51, 255));
}

class RangeSlider : public testing::Test {
 protected:
  void SetUp() override {
    slider.setParent(&window);
    // The object name comes back as the number in wParam of the posted messages, which the drag
    // test checks as 7.
    slider.setObjectName("7");
    slider.setGeometry(20, 40, 260, 16);
    slider.SetImages(kTrack, kRange, kMarkerImage);
    slider.SetThumbSize(kThumb);
    ASSERT_TRUE(skin_test::ShowAndWait(window));
  }
  // Delivered() runs the event loop first, so posted messages are included. The log is not cleared
  // between calls: counts cover the whole test so far.
  std::vector<Message> RangeMessages() {
    std::vector<Message> found;
    for (const auto& m : window.Delivered())
      if (m.message == skin::UM_RANGE_CHANGED) found.push_back(m);
    return found;
  }
  // Valid only while the slider is 260 pixels wide with the range 0 to 100; a test that resizes it
  // or changes the range can't use this.
  int Pixel(int value) { return skin::RangePixelOfValue(value, 0, 100, 260, kThumb); }

  // Member order matters. The slider is declared last and so destroyed first, detaching itself
  // from the window; otherwise the window would delete a child that is not on the heap. The images
  // likewise outlive the slider that draws them.
  MessageLog window;
  // 966 x 18 like the artwork: the left thumb in the first 13 columns, the
  // right thumb in the last 13, the band between.
  ScopedSkinImage track{kTrack, skin_test::Filled({966, 18}, kTrackGrey)};
  ScopedSkinImage range{kRange, skin_test::Drawn({966, 18}, [](int x, int) {
                          return x < kThumb ? kLeftThumb : x >= 966 - kThumb ? kRightThumb : kBand;
                        })};
  ScopedSkinImage marker{kMarkerImage, skin_test::Filled({3, 18}, kMarker)};
  CRangeSlider slider;
};

TEST_F(RangeSlider, DrawsThumbsOutsideTheSelectionAndTheMarkerAtThePosition) {
  slider.SetLeft(10);
  slider.SetRight(80);
  slider.SetPosition(30);
  const QImage shown = Snapshot(slider);
  // These come to 36, 200 and 83: the left thumb covers columns 23 to 35, the band 36 to 199 and
  // the right thumb 200 to 212, so columns 22 and 213 are the first to show bare track.
  const int pl = Pixel(10), pr = Pixel(80), at = Pixel(30);
  EXPECT_EQ(skin_test::BoundsOf(shown, kLeftThumb), QRect(pl - kThumb, 0, kThumb, 16));
  EXPECT_EQ(skin_test::BoundsOf(shown, kRightThumb), QRect(pr, 0, kThumb, 16));
  EXPECT_EQ(skin_test::BoundsOf(shown, kMarker), QRect(at, 0, 3, 16));
  EXPECT_EQ(shown.pixel(pl, 8), kBand);
  EXPECT_EQ(shown.pixel(pr - 1, 8), kBand);
  EXPECT_EQ(shown.pixel(pl - kThumb - 1, 8), kTrackGrey);
  EXPECT_EQ(shown.pixel(pr + kThumb, 8), kTrackGrey);

  // At the right value the marker stands left of the right thumb.
  slider.SetPosition(80);
  EXPECT_EQ(skin_test::BoundsOf(Snapshot(slider), kMarker), QRect(pr - 3, 0, 3, 16));
}

// The snapshot must come before the getters, since it triggers the paint. Left 120 and right -5
// end up both swapped and limited to 0 to 100.
TEST_F(RangeSlider, PaintingPutsTheValuesInOrder) {
  slider.SetMin(100);
  slider.SetMax(0);
  slider.SetLeft(120);
  slider.SetRight(-5);
  Snapshot(slider);
  EXPECT_EQ(slider.Min(), 0);
  EXPECT_EQ(slider.Max(), 100);
  EXPECT_EQ(slider.Left(), 0);
  EXPECT_EQ(slider.Right(), 100);
}

TEST_F(RangeSlider, DraggingTheLeftThumbOntoTheRightStopsOneShort) {
  slider.SetLeft(10);
  slider.SetRight(80);
  const int grab = Pixel(10) - 5;  // inside the left thumb
  QTest::mousePress(&slider, Qt::LeftButton, {}, {grab, 8});
  EXPECT_TRUE(slider.IsDraggingLeft());
  // The drag keeps the distance between the grab point and the value's pixel: the pointer at 125
  // counts as 130, which is 50. Without that offset it would give 48.
  QTest::mouseMove(&slider, {Pixel(50) - 5, 8});
  EXPECT_EQ(slider.Left(), 50);
  QTest::mouseMove(&slider, {Pixel(95) - 5, 8});
  // The pointer now stands for 95, but the left value is held at right - 1 = 79 and doesn't push
  // the right thumb along.
  EXPECT_EQ(slider.Left(), 79);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {Pixel(95) - 5, 8});

  const auto messages = RangeMessages();
  ASSERT_EQ(messages.size(), 3u);  // two moves and the release
  for (const auto& m : messages) {
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, skin::kRangeLeftChanged);
  }
  EXPECT_FALSE(slider.IsDraggingLeft());
  EXPECT_EQ(slider.Right(), 80);
}

TEST_F(RangeSlider, DraggingTheRightThumbStopsOneAboveTheLeft) {
  slider.SetLeft(40);
  slider.SetRight(80);
  QTest::mousePress(&slider, Qt::LeftButton, {}, {Pixel(80) + 5, 8});
  EXPECT_TRUE(slider.IsDraggingRight());
  QTest::mouseMove(&slider, {Pixel(10) + 5, 8});
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {Pixel(10) + 5, 8});
  // The pointer asks for 10; the limit is left + 1 = 41.
  EXPECT_EQ(slider.Right(), 41);
  const auto messages = RangeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.back().lParam, skin::kRangeRightChanged);
}

TEST_F(RangeSlider, ClickBetweenTheThumbsPicksAValueAndLeavesTheMarker) {
  slider.SetLeft(10);
  slider.SetRight(80);
  slider.SetPosition(20);
  QTest::mouseClick(&slider, Qt::LeftButton, {}, {Pixel(30), 8});
  EXPECT_EQ(slider.ClickedValue(), 30);
  EXPECT_EQ(slider.Position(), 20);
  auto messages = RangeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].lParam, skin::kRangeClicked);

  // Outside both thumbs and the range: nothing.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, {Pixel(95), 8});
  QTest::mouseClick(&slider, Qt::LeftButton, {}, {2, 8});
  EXPECT_EQ(RangeMessages().size(), 1u);
  EXPECT_EQ(slider.Left(), 10);
  EXPECT_EQ(slider.Right(), 80);
}

TEST_F(RangeSlider, LeavingTheControlEndsADrag) {
  slider.SetLeft(10);
  slider.SetRight(80);
  QTest::mousePress(&slider, Qt::LeftButton, {}, {Pixel(10) - 5, 8});
  // y = 40 is below the 16-pixel-high control, so this move ends the drag without changing the
  // value or posting, and the later release finds no drag to report.
  QTest::mouseMove(&slider, {Pixel(30), 40});
  EXPECT_FALSE(slider.IsDraggingLeft());
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {Pixel(30), 40});
  EXPECT_TRUE(RangeMessages().empty());
  EXPECT_EQ(slider.Left(), 10);
}

TEST_F(RangeSlider, NoTravelAndAnEmptyRangeDrawAndTakeClicks) {
  // The travel is 0, -13 and -26 pixels for these widths. Painting and a full press, move and
  // release must get through each without dividing by zero or crossing the values.
  for (int width : {2 * kThumb, kThumb, 0}) {
    slider.resize(width, 16);
    slider.SetLeft(10);
    slider.SetRight(80);
    Snapshot(slider);
    QTest::mousePress(&slider, Qt::LeftButton, {}, {width / 2, 8});
    QTest::mouseMove(&slider, {width / 2 + 1, 8});
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, {width / 2 + 1, 8});
    EXPECT_LE(slider.Left(), slider.Right()) << width;
  }
  slider.resize(260, 16);
  slider.SetMin(50);
  slider.SetMax(50);
  const QImage shown = Snapshot(slider);
  // Both values at the first pixel after the left thumb.
  EXPECT_EQ(skin_test::BoundsOf(shown, kLeftThumb), QRect(0, 0, kThumb, 16));
  // Column 16 falls in the right thumb, which starts at 13 here. With minimum and maximum both 50,
  // the long drag has no other value to give.
  QTest::mousePress(&slider, Qt::LeftButton, {}, {kThumb + 3, 8});
  QTest::mouseMove(&slider, {200, 8});
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {200, 8});
  EXPECT_EQ(slider.Left(), 50);
}

}  // namespace
