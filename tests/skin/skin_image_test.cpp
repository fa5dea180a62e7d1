// The artwork and its loader: every image a window uses is compiled in at
// the size the windows draw it, at 1x and 2x; panels are opaque; the slice
// rule cuts the right pixels.
#include "skin/skin_image.h"

#include <gtest/gtest.h>


#include "skin/background_slice.h"
#include "skin_test_support.h"

namespace {

struct Artwork {
  int id;
  QSize size;
};

// The images the windows use, at the sizes they draw them: given sizes
// (181, 305, 397, 398, 434 to 436, 463), the panel pieces at the heights and
// widths the bars paint them, buttons at their own size, glyphs small enough
// to sit unscaled in a 30 x 30 button.
const Artwork kArtwork[] = {
    {158, {16, 30}}, {188, {42, 30}},   {189, {42, 30}}, {161, {60, 40}},  {185, {54, 40}},
    {184, {35, 40}}, {314, {255, 40}},  {398, {29, 26}}, {397, {29, 26}},  {132, {24, 24}},
    {131, {14, 14}}, {147, {14, 14}},   {344, {14, 14}}, {129, {14, 14}},  {163, {27, 24}},
    {164, {27, 24}}, {162, {27, 24}},   {215, {27, 24}}, {216, {27, 24}},  {214, {27, 24}},
    {167, {14, 14}}, {176, {18, 14}},   {190, {18, 14}}, {186, {34, 32}},  {187, {34, 32}},
    {194, {34, 32}}, {456, {20, 20}},   {181, {26, 18}}, {305, {11, 11}},  {412, {24, 24}},
    {413, {24, 24}}, {416, {24, 24}},   {417, {24, 24}}, {418, {24, 24}},  {419, {24, 24}},
    {420, {24, 24}}, {421, {24, 24}},   {430, {24, 24}}, {431, {24, 24}},  {432, {24, 24}},
    {433, {24, 24}}, {437, {70, 35}},   {438, {70, 35}}, {439, {70, 35}},  {440, {70, 35}},
    {351, {60, 28}}, {352, {60, 28}},   {353, {60, 28}}, {399, {60, 28}},  {457, {35, 35}},
    {458, {35, 35}}, {422, {36, 36}},   {423, {36, 36}}, {424, {36, 36}},  {425, {36, 36}},
    {450, {55, 60}}, {452, {60, 60}},   {453, {50, 60}}, {434, {966, 18}}, {435, {966, 18}},
    {436, {3, 18}},  {463, {800, 800}},
};

class ArtworkImage : public testing::TestWithParam<Artwork> {};

TEST_P(ArtworkImage, IsCompiledInAt1xAnd2x) {
  const Artwork art = GetParam();
  QImage image;
  ASSERT_TRUE(skin::LoadSkinImage(art.id, image)) << art.id;
  EXPECT_EQ(image.size(), art.size);
  EXPECT_EQ(skin::SkinImageSize(image), art.size);
  const QImage doubled(QStringLiteral(":/skin/%1@2x.png").arg(art.id));
  EXPECT_EQ(doubled.size(), art.size * 2) << art.id;
}

INSTANTIATE_TEST_SUITE_P(Windows, ArtworkImage, testing::ValuesIn(kArtwork),
                         [](const testing::TestParamInfo<Artwork>& param) {
                           return std::to_string(param.param.id);
                         });

// The 0x000001 fill behind a button would show through a panel with holes.
TEST(Artwork, PanelsAndBackgroundsAreOpaque) {
  for (int id : {158, 188, 189, 161, 185, 184, 314, 398, 463}) {
    const QImage image = skin::LoadSkinImage(id).convertToFormat(QImage::Format_ARGB32);
    int holes = skin_test::CountOf(image, [](QRgb p) { return qAlpha(p) != 255; });
    EXPECT_EQ(holes, 0) << id;
  }
}

// The idle picture meets the window's own RGB(1, 0, 0) without a seam.
TEST(Artwork, IdlePictureFadesToTheWindowColour) {
  const QImage idle = skin::LoadSkinImage(463);
  for (QPoint at : {QPoint(0, 0), QPoint(400, 0), QPoint(0, 400), QPoint(799, 400),
                    QPoint(400, 799), QPoint(799, 799)}) {
    const QRgb p = idle.pixel(at);
    EXPECT_LE(std::abs(qRed(p) - 1) + qGreen(p) + qBlue(p), 2) << at.x() << "," << at.y();
  }
}

// The preview pane shows the play images in an 18 x 16 button: their
// proportions let them shrink evenly.
TEST(Artwork, PlayImagesShrinkEvenlyIntoThePreviewButton) {
  for (int id : {163, 164, 162, 215, 216, 214}) {
    const QSize size = skin::SkinImageSize(skin::LoadSkinImage(id));
    EXPECT_EQ(size.width() * 16, size.height() * 18) << id;
  }
}

TEST(Artwork, IdsNoWindowUsesHaveNoImage) {
  for (int id : {130, 135, 414, 415, 426, 441, 454, 459})
    EXPECT_TRUE(skin::LoadSkinImage(id).isNull()) << id;
}

TEST(SkinImage, MissingIdLeavesTheImageAsItWas) {
  QImage image = skin_test::Filled({3, 3}, 0xFF123456);
  EXPECT_FALSE(skin::LoadSkinImage(130, image));
  EXPECT_EQ(image.pixel(1, 1), 0xFF123456u);
}

TEST(SkinImage, RegisteredImageTakesPrecedence) {
  {
    skin_test::ScopedSkinImage own(181, skin_test::Filled({5, 5}, 0xFF00FF00));
    EXPECT_EQ(skin::LoadSkinImage(181).size(), QSize(5, 5));
  }
  EXPECT_EQ(skin::LoadSkinImage(181).size(), QSize(26, 18));
}

TEST(BackgroundSlice, SourceRectangles) {
  struct Case {
    QSize image, control;
    skin::BackgroundSlice slice;
    QRect expected;
  } cases[] = {
      {{49, 30}, {30, 30}, {0, 0, 0}, {24, 0, 1, 30}},  // the middle column
      {{16, 30}, {30, 30}, {0, 0, 0}, {8, 0, 1, 30}},
      {{255, 40}, {30, 30}, {115, 5, 40}, {115, 5, 30, 30}},  // a piece, unscaled
      {{60, 40}, {30, 25}, {0, 7, 40}, {0, 7, 1, 25}},        // band 7 of 40
      {{60, 80}, {30, 25}, {0, 7, 40}, {0, 14, 1, 50}},
      {{60, 40}, {30, 25}, {0, 3, 0}, {}},  // no bands: nothing
      {{0, 0}, {30, 25}, {0, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(skin::BackgroundSliceSource(c.image, c.control, c.slice), c.expected)
        << c.image.width() << "x" << c.image.height();
  }
  EXPECT_EQ(skin::VolumeBackgroundSource({60, 40}, {105, 25}, 0, 0), QRect(0, 0, 1, 40));
  EXPECT_EQ(skin::VolumeBackgroundSource({60, 40}, {105, 25}, 7, 40), QRect(0, 7, 1, 25));
  EXPECT_EQ(skin::VolumeBackgroundSource({60, 40}, {105, 25}, 7, 0), QRect());
}

}  // namespace
