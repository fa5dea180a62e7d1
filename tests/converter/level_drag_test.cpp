// The level tool's drag, without a window: which way each drag turns the
// picture, by how much (the grabbed point stays under the pointer), and
// that the angles stay in the fields' ranges.
#include "converter/level_drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using converter::LevelDrag;
using converter::LevelDragKind;
using converter::LevelDragView;
using converter::SurfacePoint;

// The converter's preview surface and the stitched sphere's start view.
constexpr LevelDragView kPreview{614, 322, 90.0};
constexpr SurfacePoint kCentre{307.0, 161.0};
constexpr double kRadian = 180.0 / std::numbers::pi;

stitch::ViewAngles Drag(LevelDragKind kind, const stitch::ViewAngles& start, SurfacePoint from,
                        SurfacePoint to, const LevelDragView& view = kPreview) {
  return LevelDrag(kind, start, from, view).TurnAt(to);
}

TEST(LevelDrag, EachDirectionTurnsThePictureWithThePointer) {
  // Picture moves with the pointer: right -> forward decreases (the centre
  // shows what was left of it); down -> pitch increases (what was above);
  // clockwise round the centre with Shift -> roll increases.
  const struct {
    const char* what;
    LevelDragKind kind;
    SurfacePoint from, to;
    int yawSign, pitchSign, rollSign;
  } cases[] = {
      {"right", LevelDragKind::kForwardAndPitch, {300, 160}, {340, 160}, -1, 0, 0},
      {"left", LevelDragKind::kForwardAndPitch, {300, 160}, {260, 160}, 1, 0, 0},
      {"down", LevelDragKind::kForwardAndPitch, {300, 100}, {300, 140}, 0, 1, 0},
      {"up", LevelDragKind::kForwardAndPitch, {300, 140}, {300, 100}, 0, -1, 0},
      {"clockwise", LevelDragKind::kRoll, {407, 161}, {400, 200}, 0, 0, 1},
      {"anticlockwise", LevelDragKind::kRoll, {407, 161}, {400, 120}, 0, 0, -1},
      // With Shift, a drag that goes nowhere round the centre turns nothing.
      {"radially", LevelDragKind::kRoll, {407, 161}, {500, 161}, 0, 0, 0},
  };
  const stitch::ViewAngles start{20.0, -5.0, 3.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const stitch::ViewAngles turn = Drag(c.kind, start, c.from, c.to);
    auto sign = [](double change) { return std::abs(change) < 1e-9 ? 0 : change > 0 ? 1 : -1; };
    EXPECT_EQ(sign(turn.yaw - start.yaw), c.yawSign);
    EXPECT_EQ(sign(turn.pitch - start.pitch), c.pitchSign);
    EXPECT_EQ(sign(turn.roll - start.roll), c.rollSign);
  }
}

// The grabbed point stays under the pointer: a pinhole view of field of
// view F over its square viewport of side S puts the ray at angle t from
// its axis at (S / 2) tan t / tan(F / 2) pixels from the centre.
TEST(LevelDrag, TheGrabbedPointFollowsThePointer) {
  for (const double fov : {30.0, 90.0, 120.0}) {
    const LevelDragView view{614, 322, fov};
    auto pixelsOf = [&](double degrees) {
      return 307.0 * std::tan(degrees / kRadian) / std::tan(fov / 2 / kRadian);
    };
    SCOPED_TRACE(fov);
    // From the centre to the edge of the view: half the field of view.
    EXPECT_NEAR(Drag(LevelDragKind::kForwardAndPitch, {}, kCentre, {614, 161}, view).yaw, -fov / 2,
                1e-9);
    // Across the whole width: the whole field of view.
    EXPECT_NEAR(Drag(LevelDragKind::kForwardAndPitch, {}, {0, 161}, {614, 161}, view).yaw, -fov,
                1e-9);
    // A point 10 degrees right of the centre, dragged to 25 degrees up.
    const SurfacePoint from{307 + pixelsOf(10), 161};
    const SurfacePoint to{307 + pixelsOf(10), 161 - pixelsOf(25)};
    const stitch::ViewAngles turn = Drag(LevelDragKind::kForwardAndPitch, {}, from, to, view);
    EXPECT_NEAR(turn.yaw, 0.0, 1e-9);
    EXPECT_NEAR(turn.pitch, -25.0, 1e-9);
  }
  // An eye behind the sphere's centre (the Sphere view's): the far-wall
  // point at angle a from the centre is seen at atan(sin a / (d + cos a))
  // from the eye's axis.
  for (const double eye : {1.3, 1.3 / 0.9, 0.5}) {
    SCOPED_TRACE(eye);
    const LevelDragView view{614, 322, 90.0, eye};
    auto pixelsOf = [&](double degrees) {
      const double a = degrees / kRadian;
      return 307.0 * std::sin(a) / (eye + std::cos(a));
    };
    const stitch::ViewAngles toCentre =
        Drag(LevelDragKind::kForwardAndPitch, {}, {307 + pixelsOf(20), 161 + pixelsOf(-15)},
             kCentre, view);
    EXPECT_NEAR(toCentre.yaw, 20.0, 1e-9);
    EXPECT_NEAR(toCentre.pitch, 15.0, 1e-9);
  }
  // With Shift: a quarter of the way round clockwise is a quarter turn.
  EXPECT_NEAR(Drag(LevelDragKind::kRoll, {}, {407, 161}, {307, 261}).roll, 90.0, 1e-9);
  EXPECT_NEAR(Drag(LevelDragKind::kRoll, {}, {307, 61}, {407, 161}).roll, 90.0, 1e-9);
}

// A drag is measured from its start: going back to the press point gives
// the start's angles whatever the path.
TEST(LevelDrag, ReturningToThePressPointGivesTheStartBack) {
  const stitch::ViewAngles start{-35.5, 12.25, -7.0};
  for (const LevelDragKind kind : {LevelDragKind::kForwardAndPitch, LevelDragKind::kRoll}) {
    const LevelDrag drag(kind, start, {420, 90}, kPreview);
    drag.TurnAt({100, 300});
    const stitch::ViewAngles back = drag.TurnAt({420, 90});
    EXPECT_NEAR(back.yaw, start.yaw, 1e-9);
    EXPECT_NEAR(back.pitch, start.pitch, 1e-9);
    EXPECT_NEAR(back.roll, start.roll, 1e-9);
  }
}

TEST(LevelDrag, AnglesStayInTheFieldsRanges) {
  // Forward past the back comes in from the other side.
  const stitch::ViewAngles pastBack =
      Drag(LevelDragKind::kForwardAndPitch, {170.0, 0, 0}, {614, 161}, {0, 161});
  EXPECT_NEAR(pastBack.yaw, 170.0 + 90.0 - 360.0, 1e-9);
  // Pitch stops straight up and straight down.
  EXPECT_EQ(Drag(LevelDragKind::kForwardAndPitch, {0, 80.0, 0}, {307, 0}, {307, 322}).pitch, 90.0);
  EXPECT_EQ(Drag(LevelDragKind::kForwardAndPitch, {0, -80.0, 0}, {307, 322}, {307, 0}).pitch,
            -90.0);
  // Roll goes round.
  const stitch::ViewAngles rolled =
      Drag(LevelDragKind::kRoll, {0, 0, 150.0}, {407, 161}, {307, 261});
  EXPECT_NEAR(rolled.roll, 150.0 + 90.0 - 360.0, 1e-9);
  // At the centre the swept angle is undefined: no jump.
  EXPECT_EQ(Drag(LevelDragKind::kRoll, {0, 0, 5.0}, {407, 161}, kCentre).roll, 5.0);
  // A surface of no size turns nothing.
  EXPECT_EQ(Drag(LevelDragKind::kForwardAndPitch, {1, 2, 3}, {0, 0}, {50, 50}, {0, 0, 90}).yaw,
            1.0);
}

}  // namespace
