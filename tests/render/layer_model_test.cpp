#include "render/layer_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model_test_support.h"

namespace render_test {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 500;

// Which map point each layer vertex shows, read back from its texture
// coordinates (the labelled map's x is the column, y the row).
struct MapCell {
  int row;
  int column;
};

MapCell ShownCell(const CLayerModel& layer, int row, int column) {
  const Uv uv = UvAt(layer, layer.uvA, row, column);
  return {static_cast<int>(std::lround(uv.v * kHeight)),
          static_cast<int>(std::lround(uv.u * kWidth))};
}

int Wrap180(int column) { return ((column % 180) + 180) % 180; }

// The map column (modulo 180) shown at layer (row, column) before any
// shift: the lower strip shows columns 0..90, the upper one 90..180.
int UnshiftedColumn(int row, int column) { return Wrap180(row < 40 ? column : column + 90); }

int UnshiftedRow(int row) { return row < 40 ? row + 9 : row - 31; }

class Layer : public testing::Test {
 protected:
  void Build() { layer.BuildMesh(map.data(), kLensMapFloats, kWidth, kHeight, nullptr); }

  // One frame with the given yaw accumulated since the last one.
  void TickWithYaw(float yaw, bool upsideDown = false) {
    layer.yaw = yaw;
    layer.Tick(upsideDown);
  }

  // Every vertex shows map (row, column) as given by `expected`.
  template <typename Expected>
  void ExpectShown(Expected expected) {
    for (int row = 0; row < 80; ++row) {
      for (int column = 0; column < 91; ++column) {
        const MapCell shown = ShownCell(layer, row, column);
        const MapCell wanted = expected(row, column);
        ASSERT_EQ(shown.row, wanted.row) << "layer row " << row << " column " << column;
        ASSERT_EQ(Wrap180(shown.column), Wrap180(wanted.column))
            << "layer row " << row << " column " << column;
      }
    }
  }

  std::vector<float> map = LabelledMap(0.0f, 0.0f);
  CLayerModel layer{1000.0f};
};

TEST_F(Layer, WithoutAMapOnlyTheFieldOfViewChanges) {
  layer.BuildMesh(nullptr, kLensMapFloats, kWidth, kHeight, nullptr);
  EXPECT_EQ(layer.fov, 80.0f);
  EXPECT_EQ(layer.indexCount, 0);
  EXPECT_TRUE(layer.workMap.empty());
  EXPECT_EQ(layer.textureWidth, kWidth);
  EXPECT_EQ(layer.textureHeight, kHeight);
  // Turning it without a map is harmless.
  TickWithYaw(5.0f, true);
  EXPECT_EQ(layer.indexCount, 0);
}

TEST_F(Layer, TwoStackedStrips) {
  Build();
  EXPECT_EQ(layer.fov, 80.0f);
  EXPECT_EQ(layer.indexCount, 42660);
  EXPECT_EQ(LargestIndex(layer), 80 * 91 - 1);
  EXPECT_NEAR(SurfaceArea(layer), 0.93 * 0.975, 1e-5);
  struct Case {
    int row, column;
    double x, y;
  };
  const Case cases[] = {{0, 0, 0.465, -0.4875},   {0, 90, -0.465, -0.4875},
                        {39, 45, 0, 0},           {40, 45, 0, 0},
                        {40, 0, 0.465, 0},        {79, 90, -0.465, 0.4875},
                        {20, 30, 0.155, -0.2375}, {60, 60, -0.155, 0.25}};
  for (const Case& c : cases) {
    const Vec3 v = Vertex(layer, c.row, c.column);
    EXPECT_NEAR(v.x, c.x, 1e-6) << c.row << "," << c.column;
    EXPECT_NEAR(v.y, c.y, 1e-6) << c.row << "," << c.column;
    EXPECT_EQ(v.z, 0.0) << c.row << "," << c.column;
  }
}

TEST_F(Layer, StripsShowMapRows9To48AsTwoHalfTurns) {
  Build();
  ExpectShown([](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column)};
  });
  // Exact values at the strip ends, including the repeated last column.
  EXPECT_FLOAT_EQ(layer.uvA[0], 0.0f);
  EXPECT_FLOAT_EQ(layer.uvA[1], 9.0f / kHeight);
  const std::size_t lastVertex = 80 * 91 - 1;
  EXPECT_FLOAT_EQ(layer.uvA[2 * lastVertex], 0.0f);  // map column 180 repeats column 0
  EXPECT_FLOAT_EQ(layer.uvA[2 * lastVertex + 1], 48.0f / kHeight);
}

TEST_F(Layer, AlwaysDrawnAtYawZeroPitch180) {
  Build();
  layer.yaw = 37.0f;
  layer.pitch = -12.0f;
  EXPECT_EQ(layer.GetYaw(), 0.0f);
  EXPECT_EQ(layer.GetPitch(), 180.0f);
  layer.pitchVelocity = 3.0f;
  layer.Tick(false);
  EXPECT_EQ(layer.pitch, 180.0f);
  EXPECT_EQ(layer.yaw, 0.0f);
}

struct ShiftCase {
  const char* name;
  float yaw;
  int columns;  // whole degrees of yaw become map columns
};

class LayerShift : public Layer, public testing::WithParamInterface<ShiftCase> {};

TEST_P(LayerShift, YawShiftsTheMapByWholeColumns) {
  const ShiftCase c = GetParam();
  Build();
  TickWithYaw(c.yaw);
  EXPECT_EQ(layer.yaw, 0.0f);
  EXPECT_EQ(layer.lastShift, c.yaw);
  EXPECT_TRUE(layer.uvDirty);
  ExpectShown([&](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column) + c.columns};
  });
}

INSTANTIATE_TEST_SUITE_P(
    Yaws, LayerShift,
    testing::Values(ShiftCase{"Three", 3.0f, 3}, ShiftCase{"MinusOne", -1.0f, -1},
                    ShiftCase{"BelowOneColumn", 0.7f, 0}, ShiftCase{"Truncated", 45.9f, 45},
                    ShiftCase{"NegativeTruncated", -90.4f, -90},
                    ShiftCase{"HalfTurn", 180.0f, 180}),
    [](const testing::TestParamInfo<ShiftCase>& test) { return std::string(test.param.name); });

TEST_F(Layer, ShiftsAccumulateButARepeatedYawIsNotShiftedAgain) {
  Build();
  TickWithYaw(3.0f);
  layer.uvDirty = false;  // as the renderer does after binding
  TickWithYaw(3.0f);      // the same amount as the last frame: no shift
  EXPECT_FALSE(layer.uvDirty);
  TickWithYaw(2.0f);
  EXPECT_TRUE(layer.uvDirty);
  ExpectShown([](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column) + 5};
  });
  // A frame without movement differs from the last one, and shifts by 0.
  layer.uvDirty = false;
  TickWithYaw(0.0f);
  EXPECT_TRUE(layer.uvDirty);
  EXPECT_EQ(layer.lastShift, 0.0f);
  ExpectShown([](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column) + 5};
  });
}

TEST_F(Layer, InertiaTurnsTheLayer) {
  Build();
  layer.yawVelocity = 4.0f;  // 3.92 after the decay of this frame
  layer.Tick(false);
  ExpectShown([](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column) + 3};
  });
}

// Turned over, the strips show the half-turned map: layer (row, column)
// shows map (48 - r, 180 - c) where upright it shows (r, c), and a map
// shifted by mapShift columns shows column 180 - c + mapShift there.
MapCell TurnedOverCell(int row, int column, int mapShift) {
  return {48 - UnshiftedRow(row), 180 - UnshiftedColumn(row, column) + mapShift};
}

TEST_F(Layer, TurningOverShowsTheHalfTurnAndReversesShifts) {
  Build();
  layer.Tick(true);
  EXPECT_TRUE(layer.upsideDown);
  EXPECT_TRUE(layer.uvDirty);
  ExpectShown([](int row, int column) { return TurnedOverCell(row, column, 0); });
  // A yaw of 3 shifts the map the other way while turned over.
  TickWithYaw(3.0f, true);
  ExpectShown([](int row, int column) { return TurnedOverCell(row, column, -3); });
  // Turning back in a frame whose yaw repeats the last one applies that
  // shift again, now upright, which undoes the turned-over one.
  TickWithYaw(3.0f, false);
  EXPECT_FALSE(layer.upsideDown);
  ExpectShown([](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column)};
  });
}

TEST_F(Layer, TurningBackAtRestKeepsTheShiftedMap) {
  Build();
  layer.Tick(true);
  TickWithYaw(3.0f, true);
  layer.Tick(false);  // yaw 0 resets the last shift before the turn
  ExpectShown([](int row, int column) {
    return MapCell{UnshiftedRow(row), UnshiftedColumn(row, column) - 3};
  });
}

TEST_F(Layer, RebuildWhileTurnedOverStaysTurnedOver) {
  Build();
  layer.Tick(true);
  TickWithYaw(7.0f, true);
  Build();  // a new file opened while turned over starts unshifted
  ExpectShown([](int row, int column) { return TurnedOverCell(row, column, 0); });
}

TEST_F(Layer, ResetZoomsBackOneDegreeAFrame) {
  Build();
  layer.defaultFov = 85.0f;
  layer.fov = 90.0f;
  layer.yawVelocity = 2.0f;
  layer.resetPending = true;
  const float expected[] = {89, 88, 87, 86, 85};
  for (int tick = 0; tick < 5; ++tick) {
    layer.Tick(false);
    EXPECT_EQ(layer.fov, expected[tick]) << "tick " << tick + 1;
    EXPECT_EQ(layer.resetPending, tick < 4) << "tick " << tick + 1;
  }
  layer.Tick(false);
  EXPECT_EQ(layer.fov, 85.0f);
  // The zoom back leaves the inertia alone.
  EXPECT_GT(layer.yawVelocity, 1.5f);
}

TEST_F(Layer, ResetFromBelowZoomsOut) {
  layer.defaultFov = 85.0f;
  layer.fov = 82.0f;
  layer.resetPending = true;
  for (int tick = 0; tick < 3; ++tick) layer.Tick(false);
  EXPECT_EQ(layer.fov, 85.0f);
  EXPECT_FALSE(layer.resetPending);
}

struct BadBuildCase {
  const char* name;
  int count;
  int width;
  int height;
};

class LayerBadBuild : public Layer, public testing::WithParamInterface<BadBuildCase> {};

TEST_P(LayerBadBuild, LeavesNoMeshAndReadsNothing) {
  const BadBuildCase c = GetParam();
  Build();
  layer.BuildMesh(map.data(), c.count, c.width, c.height, nullptr);
  EXPECT_EQ(layer.indexCount, 0);
  EXPECT_EQ(layer.fov, 80.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LayerBadBuild,
    testing::Values(BadBuildCase{"FewerThan49Rows", 2 * 181 * 49 - 1, kWidth, kHeight},
                    BadBuildCase{"OneRow", 362, kWidth, kHeight},
                    BadBuildCase{"NoWidth", kLensMapFloats, 0, kHeight},
                    BadBuildCase{"NegativeHeight", kLensMapFloats, kWidth, -500}),
    [](const testing::TestParamInfo<BadBuildCase>& test) { return std::string(test.param.name); });

TEST_F(Layer, ExactlyFortyNineRowsAreEnough) {
  layer.BuildMesh(map.data(), 2 * 181 * 49, kWidth, kHeight, nullptr);
  EXPECT_EQ(layer.indexCount, 42660);
}

TEST_F(Layer, AbsurdYawsStayDefined) {
  Build();
  for (const float yaw : {3.0e9f, -3.0e9f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
    TickWithYaw(yaw);
    TickWithYaw(yaw, true);
    EXPECT_EQ(layer.yaw, 0.0f);
  }
  // The map is still a permutation of map columns: rows are intact.
  ExpectShown([&](int row, int column) {
    const MapCell shown = ShownCell(layer, row, column);
    return MapCell{48 - UnshiftedRow(row), shown.column};
  });
}

}  // namespace
}  // namespace render_test
