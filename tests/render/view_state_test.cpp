// The camera state every model carries: construction, inertia, the yaw and
// pitch rules, reset and zoom limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model_test_support.h"

namespace render_test {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The names become parts of test names, which GoogleTest requires to be non-empty and unique
// within a suite. A new Kind needs a case here, otherwise it falls through to the empty string.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Ball:
      return "Ball";
    case Kind::HalfBall:
      return "HalfBall";
    case Kind::Indome:
      return "Indome";
    case Kind::Layer:
      return "Layer";
  }
  return "";
}

// --- Construction ----------------------------------------------------------

struct ConstructionCase {
  Kind kind;
  int slices, stacks;
  // vertices counts whole vertices, and the test multiplies it by 3 for positions and by 2 for
  // uvA. The other two are plain array lengths, with uvBFloats already counted in floats.
  std::size_t vertices, indexArray, uvBFloats;
  float eyeZ, nearPlane, pitch;
};

class Construction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(Construction, StartsWithoutGeometryAndWithItsCamera) {
  const ConstructionCase c = GetParam();
  const auto model = MakeModel(c.kind, 1280.0f);
  // The camera values are constants stored unchanged, so the comparisons in this test are exact,
  // without a float tolerance.
  EXPECT_EQ(model->slices, c.slices);
  EXPECT_EQ(model->stacks, c.stacks);
  EXPECT_EQ(model->positions.size(), 3 * c.vertices);
  EXPECT_EQ(model->uvA.size(), 2 * c.vertices);
  EXPECT_EQ(model->uvB.size(), c.uvBFloats);
  // The index array already has its full length while indexCount is still 0. Code that draws must
  // go by indexCount, because the array's size says nothing about whether geometry has been
  // generated.
  EXPECT_EQ(model->indices.size(), c.indexArray);
  EXPECT_EQ(model->indexCount, 0);
  EXPECT_EQ(model->eyeZ, c.eyeZ);
  EXPECT_EQ(model->nearPlane, c.nearPlane);
  EXPECT_EQ(model->pitch, c.pitch);
  EXPECT_EQ(model->yaw, 0.0f);
  EXPECT_EQ(model->fov, 90.0f);
  EXPECT_EQ(model->defaultFov, 90.0f);
  EXPECT_EQ(model->minFov, 60.0f);
  EXPECT_EQ(model->maxFov, 120.0f);
  EXPECT_EQ(model->viewDiagonal, 1280.0f);
  EXPECT_EQ(model->halfDiagonal, 640.0f);
  EXPECT_EQ(model->yawVelocity, 0.0f);
  EXPECT_EQ(model->pitchVelocity, 0.0f);
  EXPECT_FALSE(model->resetPending);
}

// The sizes follow from the grid: (stacks + 1) * (slices + 1) vertices and six indices per cell.
// For the ball that is 92 * 181 = 16652 vertices and 180 * 91 * 6 = 98280 indices. The ball is the
// one model here with a second set of texture coordinates.
INSTANTIATE_TEST_SUITE_P(
    Models, Construction,
    testing::Values(ConstructionCase{Kind::Ball, 180, 91, 92 * 181, 98280, 2 * 92 * 181, -1.3f,
                                     0.5f, 0},
                    ConstructionCase{Kind::HalfBall, 180, 48, 49 * 181, 51840, 0, -1.3f, 0.1f, 90},
                    ConstructionCase{Kind::Indome, 180, 48, 49 * 181, 51840, 0, -1.3f, 0.1f, 0},
                    ConstructionCase{Kind::Layer, 90, 79, 80 * 91, 42660, 0, -1.0f, 0.1f, 180}),
    [](const testing::TestParamInfo<ConstructionCase>& test) {
      return std::string(KindName(test.param.kind));
    });

// The models are built as their concrete classes because MakeModel's result is used through the
// base class, while flags such as pitchLimited belong to a derived one.
TEST(Construction, ClassFlagsStartClear) {
  const CBallModel ball(100.0f);
  EXPECT_FALSE(ball.upsideDown);
  EXPECT_FALSE(ball.pitchLimited);
  EXPECT_EQ(ball.defaultPitch, 0.0f);
  const CHalfBallModel halfBall(100.0f);
  EXPECT_FALSE(halfBall.upsideDown);
  EXPECT_EQ(halfBall.defaultPitch, 90.0f);
  EXPECT_FALSE(CIndomeModel(100.0f).upsideDown);
  const CLayerModel layer(100.0f);
  EXPECT_FALSE(layer.upsideDown);
  EXPECT_FALSE(layer.uvDirty);
  EXPECT_EQ(layer.lastShift, 0.0f);
  EXPECT_TRUE(layer.workMap.empty());
}

// --- Inertia ---------------------------------------------------------------

struct DecayCase {
  const char* name;
  float velocity;
  float after;  // after one Tick
};

class VelocityDecay : public testing::TestWithParam<DecayCase> {};

TEST_P(VelocityDecay, OneTick) {
  const DecayCase c = GetParam();
  CBallModel ball(1000.0f);
  // The starting angles lie far enough from the wrap points that even the fastest case, -4.9 after
  // decay, moves them without wrapping: yaw to 95.1 and pitch to 5.1.
  ball.yaw = 100.0f;
  ball.pitch = 10.0f;
  ball.yawVelocity = c.velocity;
  ball.pitchVelocity = c.velocity;
  ball.Tick(false);
  EXPECT_FLOAT_EQ(ball.yawVelocity, c.after);
  EXPECT_FLOAT_EQ(ball.pitchVelocity, c.after);
  // The decayed speed is what moves the view in the same frame.
  EXPECT_FLOAT_EQ(ball.yaw, 100.0f + c.after);
  // Tick also applies the pitch rule, which drops the fraction: 10.196 becomes 10 and 5.1 becomes
  // 5. Yaw on the ball keeps its fraction, hence the different check above.
  EXPECT_EQ(ball.pitch, std::trunc(10.0f + c.after));
}

// The stop threshold is tested on the speed before the decay and is strict: 0.1 still becomes
// 0.098, and the next Tick would stop it. Infinity and NaN need their own handling, since
// multiplying by 0.98 leaves both as they are and a "smaller than" test is false for both.
INSTANTIATE_TEST_SUITE_P(
    Speeds, VelocityDecay,
    testing::Values(DecayCase{"Fades", 0.2f, 0.196f}, DecayCase{"StopsBelowATenth", 0.099f, 0.0f},
                    DecayCase{"StopsAboveMinusATenth", -0.099f, 0.0f},
                    DecayCase{"ATenthStillFades", 0.1f, 0.098f},
                    DecayCase{"MinusATenthStillFades", -0.1f, -0.098f},
                    DecayCase{"Fast", -5.0f, -4.9f}, DecayCase{"Zero", 0.0f, 0.0f},
                    // A speed from a zero-sized window must not stick.
                    DecayCase{"Infinite", kInfinity, 0.0f}, DecayCase{"NaN", kNaN, 0.0f}),
    [](const testing::TestParamInfo<DecayCase>& test) { return std::string(test.param.name); });

TEST(VelocityDecay, GlidesToAStop) {
  CHalfBallModel dome(1000.0f);
  dome.yawVelocity = 10.0f;
  int ticks = 0;
  // Comparing with exactly zero works because Tick sets a slow speed to 0 instead of letting it
  // shrink further. The limit of 1000 ends the loop if that stops being true.
  while (dome.yawVelocity != 0.0f && ticks < 1000) {
    dome.Tick(false);
    ++ticks;
  }
  // 10 x 0.98^n falls below 0.1 after 228 decays; the next Tick stops it.
  EXPECT_EQ(ticks, 229);
}

// --- Yaw and pitch rules -----------------------------------------------------

struct AngleCase {
  const char* name;
  Kind kind;
  bool upsideDown;
  bool pitchLimited;  // Ball only
  // A yaw for the NormalizeYaw suite and a pitch for the ClampPitch suite, in degrees. Both suites
  // share this struct.
  float input;
  float expected;
};

// Several case names repeat across models, such as Exactly360 for Ball and HalfBall. The kind in
// front keeps the full names unique, as GoogleTest demands.
std::string AngleCaseName(const testing::TestParamInfo<AngleCase>& test) {
  return std::string(KindName(test.param.kind)) + test.param.name;
}

std::unique_ptr<CShapeModel> ModelFor(const AngleCase& c) {
  auto model = MakeModel(c.kind);
  SetUpsideDownFlag(*model, c.upsideDown);
  // For the other kinds the cast gives null and the flag of the case is ignored.
  if (auto* ball = dynamic_cast<CBallModel*>(model.get())) ball->pitchLimited = c.pitchLimited;
  return model;
}

class NormalizeYaw : public testing::TestWithParam<AngleCase> {};

// Calls the rule directly instead of through Tick, so neither inertia nor a pending reset can
// affect the yaw.
TEST_P(NormalizeYaw, Rule) {
  const AngleCase c = GetParam();
  const auto model = ModelFor(c);
  model->yaw = c.input;
  model->NormalizeYaw();
  EXPECT_EQ(model->yaw, c.expected);
}

// The ball drops the overshoot when it wraps: -0.5 becomes 360, not 359.5, and 360.5 becomes 0.
// The domes first cut the fraction, then take the remainder: -370.7 becomes -370 and then -10. The
// huge values are 360 * 2^30, far beyond a 32-bit int but exact in a float, so their remainder
// must be exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeYaw,
    testing::Values(
        // The sphere wraps to exactly 360 or 0 and keeps fractions.
        AngleCase{"BelowZero", Kind::Ball, false, false, -0.5f, 360.0f},
        AngleCase{"Above360", Kind::Ball, false, false, 360.5f, 0.0f},
        AngleCase{"JustBelow360", Kind::Ball, false, false, 359.9f, 359.9f},
        AngleCase{"Exactly360", Kind::Ball, false, false, 360.0f, 360.0f},
        AngleCase{"FarBelow", Kind::Ball, false, false, -725.0f, 360.0f},
        AngleCase{"NaN", Kind::Ball, false, false, kNaN, 0.0f},
        // The domes keep whole degrees, remainder 360 with the sign of the yaw.
        AngleCase{"NegativeRemainder", Kind::HalfBall, false, false, -370.7f, -10.0f},
        AngleCase{"PositiveRemainder", Kind::HalfBall, false, false, 725.9f, 5.0f},
        AngleCase{"Fraction", Kind::HalfBall, false, false, 359.9f, 359.0f},
        AngleCase{"Exactly360", Kind::HalfBall, false, false, 360.0f, 0.0f},
        AngleCase{"Huge", Kind::HalfBall, false, false, 360.0f * 1073741824.0f, 0.0f},
        AngleCase{"HugeNegative", Kind::HalfBall, false, false, -360.0f * 1073741824.0f, 0.0f},
        AngleCase{"Infinite", Kind::HalfBall, false, false, -kInfinity, 0.0f},
        AngleCase{"NegativeRemainder", Kind::Indome, false, false, -370.7f, -10.0f},
        AngleCase{"PositiveRemainder", Kind::Indome, true, false, 725.9f, 5.0f}),
    AngleCaseName);

class ClampPitch : public testing::TestWithParam<AngleCase> {};

TEST_P(ClampPitch, Rule) {
  const AngleCase c = GetParam();
  const auto model = ModelFor(c);
  model->pitch = c.input;
  model->ClampPitch();
  EXPECT_EQ(model->pitch, c.expected);
}

// Fractions are cut towards zero, so -89.7 becomes -89, not -90. The free models then take the
// remainder with its sign: 400.2 gives 40 and -725.5 gives -5. Turned over, a value from the
// upright range lands on the nearer limit, as 20 does on 115 for the indome. The layer ignores its
// input and its flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClampPitch,
    testing::Values(
        // Tile: -90..90, or 90..270 turned over; then whole degrees.
        AngleCase{"TileAboveTop", Kind::Ball, false, true, 95.6f, 90.0f},
        AngleCase{"TileTruncated", Kind::Ball, false, true, -89.7f, -89.0f},
        AngleCase{"TileBelowBottom", Kind::Ball, false, true, -95.0f, -90.0f},
        AngleCase{"TileTurnedOverLow", Kind::Ball, true, true, 80.0f, 90.0f},
        AngleCase{"TileTurnedOverHigh", Kind::Ball, true, true, 300.0f, 270.0f},
        AngleCase{"TileTurnedOverInside", Kind::Ball, true, true, 181.7f, 181.0f},
        // Sphere: free, whole degrees modulo 360.
        AngleCase{"SphereFree", Kind::Ball, false, false, 95.6f, 95.0f},
        AngleCase{"SphereWraps", Kind::Ball, false, false, 400.2f, 40.0f},
        AngleCase{"SphereNegative", Kind::Ball, true, false, -725.5f, -5.0f},
        AngleCase{"SphereNaN", Kind::Ball, false, false, kNaN, 0.0f},
        AngleCase{"Free", Kind::HalfBall, false, false, 450.5f, 90.0f},
        AngleCase{"FreeTurnedOver", Kind::HalfBall, true, false, -190.2f, -190.0f},
        // Indome: 5..65, or 115..175 turned over.
        AngleCase{"BelowFive", Kind::Indome, false, false, 0.0f, 5.0f},
        AngleCase{"Above65", Kind::Indome, false, false, 80.0f, 65.0f},
        AngleCase{"Inside", Kind::Indome, false, false, 64.9f, 64.0f},
        AngleCase{"TurnedOverAtLimit", Kind::Indome, true, false, 115.0f, 115.0f},
        AngleCase{"TurnedOverTruncated", Kind::Indome, true, false, 116.5f, 116.0f},
        AngleCase{"TurnedOverLow", Kind::Indome, true, false, 20.0f, 115.0f},
        AngleCase{"TurnedOverHigh", Kind::Indome, true, false, 180.0f, 175.0f},
        AngleCase{"Fixed", Kind::Layer, false, false, -33.0f, 180.0f},
        AngleCase{"FixedTurnedOver", Kind::Layer, true, false, 12.0f, 180.0f}),
    AngleCaseName);

TEST(ClampPitch, TickLosesVerticalStepsBelowOneDegree) {
  CHalfBallModel dome(1000.0f);
  dome.pitch = 30.0f;
  for (int tick = 0; tick < 10; ++tick) {
    // Each Tick cuts 30.9 back to 30, so the ten steps, 9 degrees in total, leave no trace. Code
    // that moves the pitch in small steps has to gather at least a whole degree between two Ticks.
    dome.pitch += 0.9f;  // as a slow drag between frames
    dome.Tick(false);
  }
  EXPECT_EQ(dome.pitch, 30.0f);
}

// --- Reset -----------------------------------------------------------------

struct ResetCase {
  const char* name;
  Kind kind;
  bool upsideDown;
  // Taken directly after ResetView, before any ClampPitch, so it may lie outside the range that
  // the model allows.
  float pitch;  // after ResetView
  bool stopsInertia;
};

class ResetView : public testing::TestWithParam<ResetCase> {};

TEST_P(ResetView, RestoresTheView) {
  const ResetCase c = GetParam();
  auto model = MakeModel(c.kind);
  SetUpsideDownFlag(*model, c.upsideDown);
  // Deliberately above the constructed maxFov of 120: ResetView has to copy the default as it is,
  // without clamping it to the zoom limits.
  model->defaultFov = 122.0f;
  model->fov = 70.0f;
  // The values set here differ from what a reset gives, so a field that ResetView forgets shows up
  // in the checks.
  model->yaw = 33.0f;
  model->pitch = 12.0f;
  model->yawVelocity = 4.0f;
  model->pitchVelocity = -3.0f;
  model->resetPending = true;
  model->ResetView();
  EXPECT_EQ(model->fov, 122.0f);
  EXPECT_EQ(model->yaw, 0.0f);
  EXPECT_EQ(model->pitch, c.pitch);
  EXPECT_FALSE(model->resetPending);
  // Ball and half ball glide on after a reset with their speeds untouched. The indome clears both.
  EXPECT_EQ(model->yawVelocity, c.stopsInertia ? 0.0f : 4.0f);
  EXPECT_EQ(model->pitchVelocity, c.stopsInertia ? 0.0f : -3.0f);
}

// Turned over, each model resets to its upright pitch plus 180, for example 90 + 180 = 270 for the
// half ball. The indome's 0 and 180 lie outside its limits, so the next ClampPitch moves them to 5
// and 175.
INSTANTIATE_TEST_SUITE_P(Models, ResetView,
                         testing::Values(ResetCase{"Upright", Kind::Ball, false, 0.0f, false},
                                         ResetCase{"TurnedOver", Kind::Ball, true, 180.0f, false},
                                         ResetCase{"Upright", Kind::HalfBall, false, 90.0f, false},
                                         ResetCase{"TurnedOver", Kind::HalfBall, true, 270.0f,
                                                   false},
                                         ResetCase{"Upright", Kind::Indome, false, 0.0f, true},
                                         ResetCase{"TurnedOver", Kind::Indome, true, 180.0f, true}),
                         [](const testing::TestParamInfo<ResetCase>& test) {
                           return std::string(KindName(test.param.kind)) + test.param.name;
                         });

TEST(ResetView, BallUsesItsDefaultPitch) {
  CBallModel ball(1000.0f);
  // Differs from the constructed default of 0, so the check shows that the reset reads the field
  // and not a constant.
  ball.defaultPitch = 30.0f;
  ball.pitch = 75.0f;
  ball.ResetView();
  EXPECT_EQ(ball.pitch, 30.0f);
}

TEST(ResetView, IndomeTurnedOverEndsAt175InOneTick) {
  CIndomeModel indome(1000.0f);
  indome.upsideDown = true;
  // Inside the turned-over range of 115..175, so the clamp alone would leave it at 150. Reaching
  // 175 takes both steps in this order within one Tick: the reset to 180, then the clamp.
  indome.pitch = 150.0f;
  indome.resetPending = true;
  indome.Tick(true);
  EXPECT_EQ(indome.pitch, 175.0f);
  EXPECT_FALSE(indome.resetPending);
}

TEST(ResetView, PendingResetRunsBeforeTheInertiaStep) {
  CBallModel ball(1000.0f);
  ball.yaw = 200.0f;
  ball.yawVelocity = 2.0f;
  ball.resetPending = true;
  // The order shows in the result. Reset first gives 0 + 2 * 0.98 = 1.96, inertia first would end
  // at 0, and a skipped reset would give 201.96.
  ball.Tick(false);
  // The ball's reset keeps the inertia, which moves on from yaw 0.
  EXPECT_FLOAT_EQ(ball.yaw, 1.96f);
  EXPECT_FALSE(ball.resetPending);
}

// --- Field of view and camera distance ----------------------------------------

struct FovCase {
  float value;
  float expected;
};

class SetFov : public testing::TestWithParam<Kind> {};

TEST_P(SetFov, ClampsToTheLimitsAndCancelsAReset) {
  // The limits are the constructed 60 and 120. Both ends are inclusive, values between them keep
  // their fraction, and infinities land on the nearer limit.
  const FovCase cases[] = {{59.0f, 60.0f},     {60.0f, 60.0f},   {95.5f, 95.5f},
                           {120.0f, 120.0f},   {130.0f, 120.0f}, {-kInfinity, 60.0f},
                           {kInfinity, 120.0f}};
  for (const FovCase& c : cases) {
    // A fresh model for each value, so no case starts from the angle that the previous one left
    // behind.
    auto model = MakeModel(GetParam());
    // A reset still pending would run at the next Tick and replace the angle just chosen with
    // defaultFov, so SetFov has to clear it.
    model->resetPending = true;
    model->SetFov(c.value);
    EXPECT_EQ(model->fov, c.expected) << c.value;
    EXPECT_FALSE(model->resetPending);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SetFov,
                         testing::Values(Kind::Ball, Kind::HalfBall, Kind::Indome, Kind::Layer),
                         [](const testing::TestParamInfo<Kind>& test) {
                           return std::string(KindName(test.param));
                         });

TEST(SetEyeZ, OnlyTheSphereMovesItsCamera) {
  for (const Kind kind : {Kind::Ball, Kind::HalfBall, Kind::Indome, Kind::Layer}) {
    auto model = MakeModel(kind);
    // Read from the model because the distance differs by kind: -1.0 for the layer and -1.3 for
    // the others. The -2.5 set next matches neither, so a camera that moves is noticed.
    const float before = model->eyeZ;
    model->SetEyeZ(-2.5f);
    EXPECT_EQ(model->eyeZ, kind == Kind::Ball ? -2.5f : before) << KindName(kind);
  }
}

}  // namespace
}  // namespace render_test
