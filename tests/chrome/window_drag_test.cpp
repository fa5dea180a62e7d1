/*
 * Checks the arithmetic of a resize by hand: a start rectangle, a pointer offset, the grabbed
 * edges and a minimum size go in, and the resulting rectangle is compared.
 */
#include "chrome/window_drag.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowDrag, AResizeByHandMovesTheGrabbedEdgesAndKeepsTheMinimum) {
  const QRect start(100, 50, 1024, 597);
  // The minimum equals the start size, so an inward drag has no room: pulling the left edge by 200
  // must leave x at 100, not push the window to 300.
  const QSize minimum(1024, 597);
  const struct {
    Qt::Edges edges;
    QPoint delta;
    QRect expected;
  } cases[] = {
      {Qt::RightEdge, {60, 9}, {100, 50, 1084, 597}},
      {Qt::BottomEdge, {9, 40}, {100, 50, 1024, 637}},
      {Qt::LeftEdge, {-30, 0}, {70, 50, 1054, 597}},
      {Qt::TopEdge, {0, -20}, {100, 30, 1024, 617}},
      {Qt::RightEdge | Qt::BottomEdge, {10, 20}, {100, 50, 1034, 617}},
      {Qt::LeftEdge | Qt::TopEdge, {-5, -6}, {95, 44, 1029, 603}},
      // Smaller than the minimum: the grabbed edge stops there.
      {Qt::RightEdge, {-200, 0}, {100, 50, 1024, 597}},
      {Qt::LeftEdge, {200, 0}, {100, 50, 1024, 597}},
      {Qt::TopEdge, {0, 100}, {100, 50, 1024, 597}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chrome::WindowDrag::Resized(start, c.delta, c.edges, minimum), c.expected)
        << c.delta.x() << "," << c.delta.y();
  }
}

}  // namespace
