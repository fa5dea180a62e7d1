/*
 * Checks the dome mesh that two kinds of model build through the CShapeModel interface, each test
 * running once per kind. A labelled map goes into BuildMesh, and the texture coordinates read back
 * tell which map point each vertex took. Coordinates outlive a rebuild that does not set them, so
 * the tests of short and unusable maps make a full build first and compare with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model_test_support.h"

namespace render_test {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The Halfball and Indome views share the dome mesh.
class Dome : public testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<CShapeModel> model = MakeModel(GetParam());
  // The offsets keep every label above zero, so a coordinate left at 0 cannot pass for a mapped
  // one.
  std::vector<float> map = LabelledMap(100.0f, 200.0f);
};

TEST_P(Dome, UnitDomeFromThePoleTo96Degrees) {
  model->BuildMesh(map.data(), kLensMapFloats, kWidth, kHeight, nullptr);
  struct Case {
    int row, column;
    double x, y, z;
  };
  // Row k is 2k degrees off +y; column l at azimuth 2l - 90 from +x to +z.
  const Case cases[] = {{0, 0, 0, 1, 0},
                        {0, 123, 0, 1, 0},
                        {45, 45, 1, 0, 0},
                        {45, 0, 0, 0, -1},
                        {45, 90, 0, 0, 1},
                        {45, 135, -1, 0, 0},
                        {48, 90, 0, -0.104528, 0.994522},
                        {15, 150, -0.433013, 0.866025, -0.25}};
  // Row 15, column 150 is 30 degrees off +y at azimuth 210, so x = 0.5 cos 210 = -0.433013 and z =
  // 0.5 sin 210 = -0.25.
  for (const Case& c : cases) {
    const Vec3 v = Vertex(*model, c.row, c.column);
    EXPECT_NEAR(v.x, c.x, 2e-6) << c.row << "," << c.column;
    EXPECT_NEAR(v.y, c.y, 2e-6) << c.row << "," << c.column;
    EXPECT_NEAR(v.z, c.z, 2e-6) << c.row << "," << c.column;
  }
  for (int row = 0; row < 49; ++row)
    for (int column = 0; column < 181; ++column)
      ASSERT_NEAR(Length(Vertex(*model, row, column)), 1.0, 1e-6);
}

TEST_P(Dome, FortyEightBandsWoundOutward) {
  model->BuildMesh(map.data(), kLensMapFloats, kWidth, kHeight, nullptr);
  // 48 bands x 180 quads x 6 indices, over 49 rows of 181 vertices.
  EXPECT_EQ(model->indexCount, 51840);
  EXPECT_EQ(LargestIndex(*model), 49 * 181 - 1);
  EXPECT_EQ(InwardTriangles(*model), 0);
  // A cap of 96 degrees has the area 2 pi (1 - cos 96).
  const double cap = 2.0 * kPi * (1.0 - std::cos(96.0 * kPi / 180.0));
  EXPECT_NEAR(SurfaceArea(*model), cap, 0.001 * cap);
}

TEST_P(Dome, VertexNTakesMapPointN) {
  const std::vector<float> other = LabelledMap(700.0f, 0.0f);
  model->BuildMesh(map.data(), kLensMapFloats, kWidth, kHeight, other.data());  // B is ignored
  for (int row = 0; row < 49; ++row) {
    for (int column = 0; column < 181; ++column) {
      // Vertex 10 * 181 + 5 takes the label of row 10, column 5: u = 105 / 1920, v = 210 / 1080.
      const Uv uv = UvAt(*model, model->uvA, row, column);
      ASSERT_FLOAT_EQ(uv.u, (100.0f + static_cast<float>(column % 180)) / kWidth);
      ASSERT_FLOAT_EQ(uv.v, (200.0f + static_cast<float>(row)) / kHeight);
    }
  }
}

TEST_P(Dome, ReadsNoPointBeyondTheCount) {
  model->BuildMesh(map.data(), kLensMapFloats, kWidth, kHeight, nullptr);
  // An odd count ends halfway through point 1810: it and all later points
  // keep the texture coordinates of the first build.
  std::vector<float> shortMap(2 * 1810 + 1, 5.0f);
  model->BuildMesh(shortMap.data(), static_cast<int>(shortMap.size()), kWidth, kHeight, nullptr);
  EXPECT_EQ(model->indexCount, 51840);
  EXPECT_FLOAT_EQ(model->uvA[2 * 1809], 5.0f / kWidth);
  const int firstKept = 1810;  // row 10, column 0
  // The short map does hold a first float for point 1810, but half a point must not be used: u
  // stays at label 100, not 5, and v at 200 + 10.
  EXPECT_FLOAT_EQ(model->uvA[2 * firstKept], 100.0f / kWidth);
  EXPECT_FLOAT_EQ(model->uvA[2 * firstKept + 1], 210.0f / kHeight);
}

TEST_P(Dome, UnusableMapLeavesTextureCoordinatesAlone) {
  model->BuildMesh(map.data(), kLensMapFloats, kWidth, kHeight, nullptr);
  const std::vector<float> before = model->uvA;
  const std::vector<float> zeros(kLensMapFloats, 0.0f);
  // Each call spoils one argument, so each check has to hold by itself: null map, count 0, width
  // 0, negative height. Zeros taken from the map would show against the earlier labels. The
  // triangles remain, unlike those of a refused stitched sphere.
  model->BuildMesh(nullptr, kLensMapFloats, kWidth, kHeight, nullptr);
  model->BuildMesh(zeros.data(), 0, kWidth, kHeight, nullptr);
  model->BuildMesh(zeros.data(), kLensMapFloats, 0, kHeight, nullptr);
  model->BuildMesh(zeros.data(), kLensMapFloats, kWidth, -4, nullptr);
  EXPECT_EQ(model->uvA, before);
  EXPECT_EQ(model->indexCount, 51840);
}

INSTANTIATE_TEST_SUITE_P(Views, Dome, testing::Values(Kind::HalfBall, Kind::Indome),
                         [](const testing::TestParamInfo<Kind>& test) {
                           return std::string(test.param == Kind::HalfBall ? "Halfball" : "Indome");
                         });

}  // namespace
}  // namespace render_test
