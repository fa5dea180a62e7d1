#pragma once
// What the X server shows: pixels read from the root window with XGetImage
// over a connection of their own, so they are the screen's, not a widget
// rendered again by Qt (tests/support/screenshot.h is for looking at
// windows, this for checking them).
#include <QImage>
#include <QRect>
#include <QString>

namespace testing_support {

// The part of the screen in area (global coordinates), as RGB32; a null
// image when the display cannot be opened or the area is off the screen.
QImage CaptureScreen(const QRect& area);

// How far two pictures of the same size are apart: the mean absolute
// difference of their channels (0..255) and the share of pixels whose
// largest channel difference exceeds 48.
struct PictureDifference {
  double meanChannel = 0.0;
  double farPixelShare = 0.0;
};
PictureDifference ComparePictures(const QImage& a, const QImage& b);

// Saves what the X server shows in area as NAME.png in
// $NIVARO_SCREENSHOT_DIR (nothing when the variable is unset).
void SaveScreenCapture(const QRect& area, const QString& name);

}  // namespace testing_support
