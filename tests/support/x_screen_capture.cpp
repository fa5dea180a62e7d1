/*
 * Reads a rectangle of the X root window into a QImage and measures how far two such images
 * differ. Each capture opens its own display connection, checks the rectangle against the root's
 * size, syncs, fetches the pixels and scales each colour channel to eight bits using the image's
 * own masks. The comparison needs no X connection, and captures share no state between calls.
 */
#include "support/x_screen_capture.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <memory>

// X11 headers after Qt's: their macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// The shift that brings a channel mask's top bit to bit 7.
int ShiftToByte(unsigned long mask) {
  // Mask 0xFF0000 has top bit 23 and gives 16; a five-bit mask 0x1F has top bit 4 and gives -3,
  // meaning a left shift.
  int top = 0;
  for (int bit = 0; bit < 64; ++bit)
    if (mask & (1ul << bit)) top = bit;
  return top - 7;
}

int Channel(unsigned long pixel, unsigned long mask, int shift) {
  const unsigned long value = pixel & mask;
  // A narrow channel keeps zeros in its low bits: a full 0x1F shifted left by 3 becomes 248, not
  // 255.
  return static_cast<int>(shift >= 0 ? value >> shift : value << -shift) & 0xFF;
}

}  // namespace

QImage CaptureScreen(const QRect& area) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display || area.isEmpty()) return {};
  Display* d = display.get();
  const Window root = DefaultRootWindow(d);
  XWindowAttributes rootAttributes{};
  XGetWindowAttributes(d, root, &rootAttributes);
  const QRect visible = area.intersected(QRect(0, 0, rootAttributes.width, rootAttributes.height));
  // An area even partly outside the root is refused, since XGetImage would raise a BadMatch error,
  // which Xlib's default handler answers by ending the process.
  if (visible != area) return {};
  // The server's own pixels: everything drawn into any window is in
  // before the image is read.
  XSync(d, False);
  std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(d, root, area.x(), area.y(), static_cast<unsigned>(area.width()),
                static_cast<unsigned>(area.height()), AllPlanes, ZPixmap));
  if (!image) return {};
  const int redShift = ShiftToByte(image->red_mask);
  const int greenShift = ShiftToByte(image->green_mask);
  const int blueShift = ShiftToByte(image->blue_mask);
  QImage picture(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      row[x] = qRgb(Channel(pixel, image->red_mask, redShift),
                    Channel(pixel, image->green_mask, greenShift),
                    Channel(pixel, image->blue_mask, blueShift));
    }
  }
  return picture;
}

PictureDifference ComparePictures(const QImage& a, const QImage& b) {
  PictureDifference difference;
  // Two null images have equal sizes, so the null check is needed too; a failed capture then
  // counts as the largest difference and the divisions below never see zero pixels.
  if (a.size() != b.size() || a.isNull()) return {255.0, 1.0};
  const QImage first = a.convertToFormat(QImage::Format_RGB32);
  const QImage second = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0.0;
  double far = 0.0;
  for (int y = 0; y < first.height(); ++y) {
    const auto* rowA = reinterpret_cast<const QRgb*>(first.constScanLine(y));
    const auto* rowB = reinterpret_cast<const QRgb*>(second.constScanLine(y));
    for (int x = 0; x < first.width(); ++x) {
      const int dr = std::abs(qRed(rowA[x]) - qRed(rowB[x]));
      const int dg = std::abs(qGreen(rowA[x]) - qGreen(rowB[x]));
      const int db = std::abs(qBlue(rowA[x]) - qBlue(rowB[x]));
      sum += dr + dg + db;
      // One pixel of 100 differing by 60 in red alone gives a meanChannel of 60 / 300 = 0.2 and a
      // farPixelShare of 0.01.
      far += std::max({dr, dg, db}) > 48;
    }
  }
  const double pixels = static_cast<double>(first.width()) * first.height();
  difference.meanChannel = sum / (3.0 * pixels);
  difference.farPixelShare = far / pixels;
  return difference;
}

void SaveScreenCapture(const QRect& area, const QString& name) {
  const QString folder = qEnvironmentVariable("NIVARO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  CaptureScreen(area).save(folder + "/" + name + ".png");
}

}  // namespace testing_support
