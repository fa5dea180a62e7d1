#pragma once
// Helpers for the toolkit's tests: a parent window that records the
// messages its children post, images registered under test ids, pixels read
// back from real widgets.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/messages.h"
#include "skin/skin_image.h"

namespace skin_test {

struct Message {
  unsigned message;
  platform::WParam wParam;
  platform::LParam lParam;
};

// A shown top-level window that keeps every message posted to it.
class MessageLog : public QWidget, public platform::MessageTarget {
 public:
  explicit MessageLog(QSize size = {400, 200}) { resize(size); }
  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
  // Delivers what was posted so far.
  const std::vector<Message>& Delivered() {
    QCoreApplication::processEvents();
    return messages;
  }
  std::vector<Message> messages;

 protected:
  bool event(QEvent* event) override {
    return platform::DispatchWindowMessage(*this, event) || QWidget::event(event);
  }
};

// Registers an image under a test id for the test's lifetime.
class ScopedSkinImage {
 public:
  ScopedSkinImage(int id, const QImage& image) : id_(id) { skin::RegisterSkinImage(id, image); }
  ~ScopedSkinImage() { skin::UnregisterSkinImage(id_); }
  ScopedSkinImage(const ScopedSkinImage&) = delete;
  ScopedSkinImage& operator=(const ScopedSkinImage&) = delete;

 private:
  int id_;
};

inline QImage Filled(QSize size, QRgb colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

inline QImage Drawn(QSize size, const std::function<QRgb(int x, int y)>& colourAt) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, colourAt(x, y));
  return image;
}

// What the widget shows, one pixel a logical pixel, without alpha.
inline QImage Snapshot(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels of one colour.
inline QRect BoundsOf(const QImage& image, QRgb colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

inline int CountOf(const QImage& image, const std::function<bool(QRgb)>& test) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
  return count;
}

inline void PointAway();

// Shows the window and waits until the X server has mapped it. The pointer
// goes away first: another test may have left it where the window appears.
inline bool ShowAndWait(QWidget& window) {
  PointAway();
  window.move(40, 40);
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

// Puts the real pointer over a point of widget (the X server then sends
// the enter and motion events), or away from every test window.
inline void PointAt(QWidget& widget, QPoint at) {
  QCursor::setPos(widget.mapToGlobal(at));
  QCoreApplication::processEvents();
}
inline void PointAway() {
  QCursor::setPos(1270, 1010);
  // The X server's leave events come back after a round trip.
  QTest::qWait(50);
}

}  // namespace skin_test
