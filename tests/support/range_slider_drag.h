#pragma once
// Drags a thumb of a range slider to a value with real mouse events: the
// press lands on the thumb, the move and release keep the same offset.
#include <QCoreApplication>
#include <QTest>

#include "skin/range_slider.h"

namespace testing_support {

inline void DragRangeThumb(CRangeSlider& slider, bool left, int value) {
  const int t = slider.EffectiveThumb();
  const int y = slider.height() / 2;
  const int offset = left ? -t / 2 : t / 2;
  const int from = slider.PixelOfValue(left ? slider.Left() : slider.Right()) + offset;
  const int to = slider.PixelOfValue(value) + offset;
  QTest::mousePress(&slider, Qt::LeftButton, {}, {from, y});
  QTest::mouseMove(&slider, {to, y});
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {to, y});
  QCoreApplication::sendPostedEvents();
}

}  // namespace testing_support
