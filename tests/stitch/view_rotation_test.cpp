#include "stitch/view_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using stitch::Direction;
using stitch::ViewAngles;

constexpr int kWidth = 3600;
constexpr int kHeight = 1800;

void expect_direction(const Direction& actual, const Direction& expected) {
  EXPECT_NEAR(actual.forward, expected.forward, 1e-12);
  EXPECT_NEAR(actual.right, expected.right, 1e-12);
  EXPECT_NEAR(actual.up, expected.up, 1e-12);
}

TEST(ViewRotation, PanoramaPixelsLookWhereTheirIndicesSay) {
  expect_direction(stitch::panorama_direction(kWidth / 2, kHeight / 2, kWidth, kHeight), {1, 0, 0});
  expect_direction(stitch::panorama_direction(kWidth * 3 / 4, kHeight / 2, kWidth, kHeight),
                   {0, 1, 0});
  expect_direction(stitch::panorama_direction(0, kHeight / 2, kWidth, kHeight), {-1, 0, 0});
  expect_direction(stitch::panorama_direction(kWidth / 2, 0, kWidth, kHeight), {0, 0, 1});
  expect_direction(stitch::panorama_direction(kWidth / 2, kHeight, kWidth, kHeight), {0, 0, -1});
}

TEST(ViewRotation, PanoramaPointsComeBackToTheirPixels) {
  const struct {
    double column, row;
  } points[] = {{0, 900}, {1, 450}, {1799.5, 1}, {3599, 1799}, {2700.25, 123.75}, {1234, 900}};
  for (const auto& p : points) {
    const auto back = stitch::panorama_point(
        stitch::panorama_direction(p.column, p.row, kWidth, kHeight), kWidth, kHeight);
    EXPECT_NEAR(back.column, p.column, 1e-9) << p.column << "," << p.row;
    EXPECT_NEAR(back.row, p.row, 1e-9) << p.column << "," << p.row;
  }
}

// Where the view's forward, right and up land, against the convention in
// words: yaw right, pitch up, roll clockwise (right of centre moves down,
// so the view's right looks higher), roll applied first.
TEST(ViewRotation, EachAngleTurnsTheWayItsNameSays) {
  const struct {
    ViewAngles angles;
    Direction axis;
    Direction expected;
  } cases[] = {
      {{30, 0, 0}, {1, 0, 0}, {std::cos(0.5235987755982988), std::sin(0.5235987755982988), 0}},
      {{-90, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -30, 0}, {1, 0, 0}, {std::cos(0.5235987755982988), 0, -0.5}},
      {{0, 0, 30}, {0, 1, 0}, {0, std::cos(0.5235987755982988), 0.5}},
      {{0, 0, 30}, {1, 0, 0}, {1, 0, 0}},
      // Roll first: right -> up, pitch 0, then yaw leaves up alone. Yaw
      // first would give backward.
      {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
      // Pitch before yaw: Pitch(90) keeps the view's right, Yaw(90) takes
      // it backward; yaw first would take it down.
      {{90, 90, 0}, {0, 1, 0}, {-1, 0, 0}},
      {{90, 90, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stitch::view_angles_text(c.angles));
    expect_direction(stitch::view_rotation(c.angles) * c.axis, c.expected);
  }
}

TEST(ViewRotation, AViewsForwardLooksAtItsYawAndPitchInThePanorama) {
  const ViewAngles angles{30, -12, 7};
  const auto point = stitch::panorama_point(stitch::view_rotation(angles) * Direction{}, kWidth,
                                            kHeight);
  EXPECT_NEAR(point.column, kWidth / 2 + 30.0 * kWidth / 360, 1e-9);
  EXPECT_NEAR(point.row, kHeight / 2 + 12.0 * kHeight / 180, 1e-9);
  const auto v = stitch::view_rotation(angles);
  const auto identity = stitch::transposed(v) * v;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(identity.m[i][j], i == j ? 1.0 : 0.0, 1e-12);
}

void expect_rotation(const stitch::Rotation& actual, const stitch::Rotation& expected) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-12) << i << j;
}

// The angles of a rotation: the canonical ones come back as they were,
// any others as angles of the same rotation; at the poles only the sum
// (straight up) or the difference (straight down) of yaw and roll is the
// rotation's, and roll is 0.
TEST(ViewRotation, AnglesOfARotationRebuildIt) {
  const struct {
    ViewAngles given;
    ViewAngles expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, -12, 7}, {30, -12, 7}},
      {{-100, 20, -15}, {-100, 20, -15}},
      {{180, 45, 180}, {180, 45, 180}},
      {{-180, 0, 0}, {180, 0, 0}},
      {{179.5, -89.5, -179.5}, {179.5, -89.5, -179.5}},
      {{0, 100, 0}, {180, 80, 180}},
      {{720, 0, -370}, {0, 0, -10}},
      {{30, 90, 20}, {50, 90, 0}},
      {{30, -90, 20}, {10, -90, 0}},
      {{-170, 90, -30}, {160, 90, 0}},
      {{0, -90, 0}, {0, -90, 0}},
      {{10, 89.99999, 5}, {10, 89.99999, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(stitch::view_angles_text(c.given));
    const auto rotation = stitch::view_rotation(c.given);
    const ViewAngles angles = stitch::view_angles_of(rotation);
    EXPECT_NEAR(angles.yaw, c.expected.yaw, 1e-6);
    EXPECT_NEAR(angles.pitch, c.expected.pitch, 1e-9);
    EXPECT_NEAR(angles.roll, c.expected.roll, 1e-6);
    expect_rotation(stitch::view_rotation(angles), rotation);
  }
  // The quarter turns every way, as a camera held on its side composes
  // them: each one's angles rebuild it.
  for (int yaw = -90; yaw <= 180; yaw += 90)
    for (int pitch = -90; pitch <= 90; pitch += 90)
      for (int roll = -90; roll <= 180; roll += 90) {
        const auto rotation = stitch::view_rotation({double(yaw), double(pitch), double(roll)});
        SCOPED_TRACE(stitch::view_angles_text({double(yaw), double(pitch), double(roll)}));
        expect_rotation(stitch::view_rotation(stitch::view_angles_of(rotation)), rotation);
      }
}

TEST(ViewRotation, OnlyAllZeroAnglesLeaveThePanoramaUnturned) {
  EXPECT_FALSE(stitch::turns({}));
  EXPECT_FALSE(stitch::turns({0, -0.0, 0}));
  EXPECT_TRUE(stitch::turns({360, 0, 0}));
  EXPECT_TRUE(stitch::turns({0, 0, 1e-9}));
}

TEST(ViewAnglesText, ReadsThreeAnglesAndWritesThemBack) {
  const struct {
    const char* text;
    ViewAngles angles;
    const char* written;
  } good[] = {{"30,-12,7", {30, -12, 7}, "30,-12,7"},
              {" 1.5 , 2 ,3 ", {1.5, 2, 3}, "1.5,2,3"},
              {"+5,0,-0", {5, 0, 0}, "5,0,0"},
              {"720,-90.25,1e1", {720, -90.25, 10}, "720,-90.25,10"}};
  for (const auto& g : good) {
    ViewAngles angles;
    std::string reason = "stale";
    ASSERT_TRUE(stitch::parse_view_angles(g.text, angles, reason)) << g.text;
    EXPECT_TRUE(reason.empty());
    EXPECT_EQ(angles, g.angles) << g.text;
    EXPECT_EQ(stitch::view_angles_text(angles), g.written);
  }
  const struct {
    const char* text;
    const char* reason;
  } bad[] = {{"", "three angles"},       {"1,2", "three angles"},
             {"1,2,3,4", "three angles"}, {"a,0,0", "the yaw is not a number of degrees: \"a\""},
             {"0,nan,0", "the pitch"},    {"0,0,inf", "the roll"},
             {"1,,3", "the pitch"},       {"0x10,0,0", "the yaw"},
             {"1 2,0,0", "the yaw"}};
  for (const auto& b : bad) {
    ViewAngles angles{1, 2, 3};
    std::string reason;
    EXPECT_FALSE(stitch::parse_view_angles(b.text, angles, reason)) << b.text;
    EXPECT_NE(reason.find(b.reason), std::string::npos) << b.text << ": " << reason;
    EXPECT_EQ(angles, (ViewAngles{1, 2, 3})) << "a refused text leaves the angles as they were";
  }
}

}  // namespace
