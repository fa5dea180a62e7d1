#pragma once
// CRangeSlider, the preview pane's two-thumb range selector. The thumbs sit
// outside the selected values: the left one in the t pixels left of the
// left value's pixel, the right one in the t pixels right of the right
// value's. Dragging a thumb moves its value (the left always at least one
// below the right); a click between them picks a value for the owner.
// Each change is posted to the parent as UM_RANGE_CHANGED (skin_messages.h).
#include <QImage>
#include <QWidget>

#include "platform/messages.h"

class CRangeSlider : public QWidget {
  Q_OBJECT

 public:
  explicit CRangeSlider(QWidget* parent = nullptr);

  // Track, range and marker image ids (the preview pane uses 434, 435 and
  // 436), kept with premultiplied alpha.
  void SetImages(int track, int range, int marker);

  void SetMin(int min) {
    min_ = min;
    update();
  }
  void SetMax(int max) {
    max_ = max;
    update();
  }
  void SetLeft(int left) {
    left_ = left;
    update();
  }
  void SetRight(int right) {
    right_ = right;
    update();
  }
  void SetPosition(int position) {
    position_ = position;
    update();
  }
  void SetClickedValue(int value) { clicked_ = value; }
  // Pixels kept for a thumb at each end; 0 or less: the range image's height.
  void SetThumbSize(int thumb) {
    thumb_ = thumb;
    update();
  }

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Left() const { return left_; }
  int Right() const { return right_; }
  int Position() const { return position_; }
  int ClickedValue() const { return clicked_; }
  int ThumbSize() const { return thumb_; }
  bool IsDraggingLeft() const { return draggingLeft_; }
  bool IsDraggingRight() const { return draggingRight_; }

  // Swaps min and max, and left and right, when given the wrong way round,
  // then keeps left and right inside min..max. Painting starts with it.
  void PutValuesInOrder();
  // The thumb size in use (thumb size, or the range image's height).
  int EffectiveThumb() const;
  int PixelOfValue(int value) const;
  int ValueAtPixel(int pixel) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void EndInteraction();
  void Post(platform::LParam lParam);

  int min_ = 0;
  int max_ = 100;
  int left_ = 0;
  int right_ = 50;
  int position_ = 0;
  int clicked_ = 0;
  int thumb_ = 0;
  int offset_ = 0;
  bool draggingLeft_ = false;
  bool draggingRight_ = false;
  bool clickedInside_ = false;
  QImage track_, range_, marker_;
};
