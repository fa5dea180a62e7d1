// At a device pixel ratio of 2 the toolkit draws the 2x artwork pixel for
// pixel: edges stay sharp instead of being a 1x image blown up. Runs with
// QT_SCALE_FACTOR=2 (tests/skin/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "skin/button_ex.h"
#include "skin/skin_image.h"
#include "skin_test_support.h"

namespace {

TEST(HighDpi, LoadsThe2xArtworkWithItsLogicalSize) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const QImage thumb = skin::LoadSkinImage(181);
  EXPECT_EQ(thumb.size(), QSize(52, 36));
  EXPECT_EQ(thumb.devicePixelRatio(), 2.0);
  EXPECT_EQ(skin::SkinImageSize(thumb), QSize(26, 18));
}

// The minimise glyph is a white bar at rows 10 and 11 of a 14 x 14 image;
// centred on a 30 x 30 button it covers device rows 36 to 39, and the rows
// on either side show none of it.
TEST(HighDpi, ButtonDrawsGlyphEdgesSharp) {
  skin_test::MessageLog window;
  CButtonEx button(&window);
  button.setGeometry(10, 10, 30, 30);
  button.SetImages(QBrush(), 131, 0, 0);
  ASSERT_TRUE(skin_test::ShowAndWait(window));
  const QImage shown = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(60, 60));
  for (int y = 36; y <= 39; ++y) EXPECT_EQ(shown.pixel(30, y), 0xFFFFFFFFu) << y;
  EXPECT_EQ(shown.pixel(30, 35), 0xFF010000u);
  EXPECT_EQ(shown.pixel(30, 40), 0xFF010000u);
}

}  // namespace
