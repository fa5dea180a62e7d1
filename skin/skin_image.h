#pragma once
// Skin images: the PNG artwork compiled into the program (":/skin/<id>.png",
// with "<id>@2x.png" beside it), loaded by numeric id.
//
// Geometry is in logical pixels throughout the toolkit: a 2x image reports
// its device pixel ratio, and SkinImageSize() gives its 1x size.
#include <QImage>
#include <QSize>

namespace skin {

// The hover frame that toggle buttons draw behind their glyph.
constexpr int kHoverFrameImage = 132;

// Loads image id into image and returns true; on failure returns false and
// leaves image as it was. Picks the 2x artwork when the application draws at
// a device pixel ratio above 1.
bool LoadSkinImage(int id, QImage& image);
// The image, or a null image when id has none.
QImage LoadSkinImage(int id);

// An image put under an id at run time; it takes precedence over the
// compiled-in artwork of that id (tests and tools draw their own).
void RegisterSkinImage(int id, const QImage& image);
void UnregisterSkinImage(int id);

// Size in logical pixels (the 1x size of a 2x image).
QSize SkinImageSize(const QImage& image);

// 32-bit ARGB with each colour byte replaced by byte x alpha / 255, rounded
// down, as the range slider's images are kept. Images without alpha come
// back unchanged.
QImage PremultiplyAlpha(const QImage& image);

}  // namespace skin
