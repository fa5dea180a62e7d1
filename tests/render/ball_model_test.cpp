/*
 * Checks the sphere meshes CBallModel::BuildMesh makes and how PartitionAtSeam splits one for
 * drawing. Without both lens maps the call gives a plain sphere of radius 0.9 with its poles on y;
 * with them it gives a unit sphere with its poles on x, one lens towards each pole. The lens maps
 * carry labelled points, so a texture coordinate read back tells which point a vertex took. Builds
 * on one model share its buffers, and the stitched fixture relies on that: its plain build has to
 * come first.
 */
#include "render/ball_model.h"
#include "render/seam_partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model_test_support.h"

namespace render_test {
namespace {

struct VertexCase {
  int row;
  int column;
  double x, y, z;
};

void ExpectVertex(const CShapeModel& model, const VertexCase& c, double tolerance) {
  const Vec3 v = Vertex(model, c.row, c.column);
  EXPECT_NEAR(v.x, c.x, tolerance) << "row " << c.row << " column " << c.column;
  EXPECT_NEAR(v.y, c.y, tolerance) << "row " << c.row << " column " << c.column;
  EXPECT_NEAR(v.z, c.z, tolerance) << "row " << c.row << " column " << c.column;
}

// --- Plain sphere ---------------------------------------------------------

class PlainSphere : public testing::Test {
 protected:
  void SetUp() override { ball.BuildMesh(nullptr, 0, 3840, 1920, nullptr); }
  CBallModel ball{1000.0f};
};

TEST_F(PlainSphere, VerticesOfRadiusPointNineWithTheTopPoleOnY) {
  // Row k lies at k / 91 of the way from +y to -y; column l at azimuth
  // 2l - 90 degrees, measured from +x towards +z.
  const VertexCase cases[] = {
      {0, 0, 0, 0.9, 0},
      {0, 90, 0, 0.9, 0},
      {0, 180, 0, 0.9, 0},
      {46, 45, 0.899866, -0.015535, 0},
      {46, 0, 0, -0.015535, -0.899866},
      {46, 90, 0, -0.015535, 0.899866},
      {46, 135, -0.899866, -0.015535, 0},
      {23, 60, 0.555871, 0.630880, 0.320932},
      {91, 0, 0, -0.9, 0},
      {91, 180, 0, -0.9, 0},
  };
  // Row 46 lies 46 x 180 / 91 = 90.99 degrees from +y, so y = 0.9 cos 90.99 = -0.015535: with 91
  // bands no row falls on the equator. The tolerance covers expected values rounded to six
  // decimals.
  for (const VertexCase& c : cases) ExpectVertex(ball, c, 2e-6);
}

TEST_F(PlainSphere, EquirectangularTextureCoordinates) {
  struct UvCase {
    int row, column;
    float u, v;
  };
  // u is column / 180 and v is row / 91. Column 180 lies where column 0 does but has u = 1 instead
  // of 0, which is why the ring repeats its first vertex.
  const UvCase cases[] = {{0, 0, 0, 0},
                          {91, 180, 1, 1},
                          {46, 90, 0.5f, 46.0f / 91.0f},
                          {10, 45, 0.25f, 10.0f / 91.0f},
                          {91, 0, 0, 1}};
  for (const UvCase& c : cases) {
    const Uv uv = UvAt(ball, ball.uvA, c.row, c.column);
    EXPECT_FLOAT_EQ(uv.u, c.u) << c.row << "," << c.column;
    EXPECT_FLOAT_EQ(uv.v, c.v) << c.row << "," << c.column;
  }
}

TEST_F(PlainSphere, ClosedMeshWoundOutward) {
  // 91 bands x 180 quads x 6 indices; the pole bands count in full although half of their
  // triangles have no area.
  EXPECT_EQ(ball.indexCount, 98280);
  EXPECT_EQ(LargestIndex(ball), 92 * 181 - 1);
  EXPECT_EQ(InwardTriangles(ball), 0);
  // Flat triangles fall slightly short of the sphere's 4 pi r^2.
  EXPECT_NEAR(SurfaceArea(ball), 4.0 * kPi * 0.81, 0.001 * 4.0 * kPi * 0.81);
  for (int row = 0; row < 92; ++row) {
    for (int column = 0; column < 181; ++column)
      EXPECT_NEAR(Length(Vertex(ball, row, column)), 0.9, 1e-6);
    // The last column closes the ring on the first.
    const Vec3 first = Vertex(ball, row, 0);
    const Vec3 last = Vertex(ball, row, 180);
    EXPECT_NEAR(first.x, last.x, 1e-6);
    EXPECT_NEAR(first.z, last.z, 1e-6);
  }
}

// --- Stitched sphere ------------------------------------------------------

constexpr int kWidth = 2000;
// Map values are pixels, divided by the frame size to give texture coordinates: 45 becomes u = 45
// / 2000 = 0.0225.
constexpr int kHeight = 1000;

class StitchedSphere : public testing::Test {
 protected:
  void SetUp() override {
    // A plain build first, so rows the lens maps do not cover keep its values.
    ball.BuildMesh(nullptr, 0, kWidth, kHeight, nullptr);
    // Copied now because the stitched build writes into uvA; the lens A test compares the rows it
    // leaves alone with this copy.
    plainUvA = ball.uvA;
    ball.BuildMesh(mapA.data(), kLensMapFloats, kWidth, kHeight, mapB.data());
  }
  std::vector<float> mapA = LabelledMap(0.0f, 0.0f);
  // Labels start at (1000, 500) here and at (0, 0) in map A, so a vertex fed from the wrong map
  // shows.
  std::vector<float> mapB = LabelledMap(1000.0f, 500.0f);
  std::vector<float> plainUvA;
  CBallModel ball{1000.0f};
};

// Row k is 2k degrees off +x and column l stands at 2l degrees: row 30 gives x = cos 60 = 0.5 and,
// in column 0, z = sin 60 = 0.866025. With 90 bands row 45 lies exactly on the seam plane x = 0.
TEST_F(StitchedSphere, PoleOnXAndEquatorOnRow45) {
  for (int column = 0; column < 181; ++column) {
    ExpectVertex(ball, {0, column, 1, 0, 0}, 1e-6);
    const Vec3 equator = Vertex(ball, 45, column);
    EXPECT_NEAR(equator.x, 0.0, 1e-6) << column;
    EXPECT_NEAR(Length(equator), 1.0, 1e-6) << column;
    ExpectVertex(ball, {90, column, -1, 0, 0}, 1e-6);
  }
  // Azimuth runs from +z (column 0) through +y (45), -z (90) and -y (135).
  const VertexCase cases[] = {{45, 0, 0, 0, 1},           {45, 45, 0, 1, 0},
                              {45, 90, 0, 0, -1},         {45, 135, 0, -1, 0},
                              {45, 180, 0, 0, 1},         {30, 0, 0.5, 0, 0.866025},
                              {60, 45, -0.5, 0.866025, 0}};
  for (const VertexCase& c : cases) ExpectVertex(ball, c, 2e-6);
}

// Row 51 is 102 degrees off lens A's pole, so its map reaches 12 degrees past the seam plane; 52
// rows of 181 points make 18824 floats.
TEST_F(StitchedSphere, LensAMapCoversRows0To51) {
  for (int row = 0; row < 52; ++row) {
    for (int column = 0; column < 181; ++column) {
      const Uv uv = UvAt(ball, ball.uvA, row, column);
      ASSERT_FLOAT_EQ(uv.u, static_cast<float>(column % 180) / kWidth) << row << "," << column;
      ASSERT_FLOAT_EQ(uv.v, static_cast<float>(row) / kHeight) << row << "," << column;
    }
  }
  for (int row = 52; row < 92; ++row) {
    for (int column = 0; column < 181; ++column) {
      const Uv before = UvAt(ball, plainUvA, row, column);
      const Uv after = UvAt(ball, ball.uvA, row, column);
      ASSERT_EQ(after.u, before.u) << row << "," << column;
      ASSERT_EQ(after.v, before.v) << row << "," << column;
    }
  }
}

TEST_F(StitchedSphere, LensBMapCoversRows39To90) {
  for (int row = 0; row < 39; ++row) {
    for (int column = 0; column < 181; ++column) {
      const Uv uv = UvAt(ball, ball.uvB, row, column);
      ASSERT_EQ(uv.u, 0.0f) << row << "," << column;
      ASSERT_EQ(uv.v, 0.0f) << row << "," << column;
    }
  }
  // Map B's first row belongs to mesh row 39: row 60, column 10 takes map row 21 and gives u =
  // 1010 / 2000 = 0.505 and v = (500 + 21) / 1000 = 0.521.
  for (int row = 39; row < 91; ++row) {
    for (int column = 0; column < 181; ++column) {
      const Uv uv = UvAt(ball, ball.uvB, row, column);
      ASSERT_FLOAT_EQ(uv.u, (1000.0f + static_cast<float>(column % 180)) / kWidth)
          << row << "," << column;
      ASSERT_FLOAT_EQ(uv.v, (500.0f + static_cast<float>(row - 39)) / kHeight)
          << row << "," << column;
    }
  }
}

TEST_F(StitchedSphere, NinetyBandsWoundOutward) {
  EXPECT_EQ(ball.indexCount, 97200);
  // Row 91, used by the plain sphere alone, must not be referenced: 90 bands x 180 quads x 6 =
  // 97200 indices use rows 0 to 90.
  EXPECT_EQ(LargestIndex(ball), 91 * 181 - 1);
  EXPECT_EQ(InwardTriangles(ball), 0);
  EXPECT_NEAR(SurfaceArea(ball), 4.0 * kPi, 0.001 * 4.0 * kPi);
}

// Outside the seam band the renderer draws each lens alone: those
// triangles must lie where the shader's blend gives the other lens weight
// 0, and within the rows that lens's map covers (the rest of its
// coordinates are never set).
TEST_F(StitchedSphere, SeamPartitionKeepsEachLensWithinItsMapsRows) {
  const render::SeamPartition parts = render::PartitionAtSeam(ball.indices, ball.indexCount,
                                                              ball.positions);
  EXPECT_EQ(parts.lensA.size() + parts.lensB.size() + parts.seam.size(),
            static_cast<std::size_t>(ball.indexCount));
  EXPECT_FALSE(parts.lensA.empty());
  EXPECT_FALSE(parts.lensB.empty());
  EXPECT_FALSE(parts.seam.empty());
  auto rowOf = [](std::uint16_t vertex) { return vertex / 181; };
  auto xOf = [&](std::uint16_t vertex) { return ball.positions[3 * std::size_t{vertex}]; };
  for (std::uint16_t v : parts.lensA) {
    ASSERT_LE(rowOf(v), 51) << "lens A's map ends at row 51";
    ASSERT_GE(xOf(v), render::kSeamHalfWidth);
  }
  for (std::uint16_t v : parts.lensB) {
    ASSERT_GE(rowOf(v), 39) << "lens B's map starts at row 39";
    ASSERT_LE(xOf(v), -render::kSeamHalfWidth);
  }
  int seamVerticesInBand = 0;
  // Seam triangles sample both lenses, so their vertices must lie in rows 39 to 51, where the two
  // maps overlap. A triangle may straddle the band's edge, so its vertices need not all lie
  // inside.
  for (std::uint16_t v : parts.seam) {
    ASSERT_GE(rowOf(v), 39);
    ASSERT_LE(rowOf(v), 51);
    if (std::abs(xOf(v)) < render::kSeamHalfWidth) ++seamVerticesInBand;
  }
  EXPECT_GT(seamVerticesInBand, 0);
}

TEST(SeamPartition, DropsTrianglesBeyondTheMeshAndKeepsWholeTriangles) {
  // Three vertices: x = 1 (lens A), x = -1 (lens B), x = 0 (the band).
  const std::vector<float> positions = {1, 0, 0, -1, 0, 0, 0, 0, 0};
  const std::vector<std::uint16_t> indices = {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 1, 7, 2};
  struct Case {
    int indexCount;
    std::size_t lensA, lensB, seam;
  };
  // 13 indices are four triangles and one spare, which is dropped; (0, 1, 7) goes too, since
  // vertex 7 does not exist. 8 indices hold two whole triangles, so the seam stays empty. A count
  // of 1000 is cut to the 13 there are, and a negative one gives nothing.
  const Case cases[] = {{13, 3, 3, 3}, {9, 3, 3, 3}, {8, 3, 3, 0}, {0, 0, 0, 0}, {-3, 0, 0, 0},
                        {1000, 3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexCount);
    const render::SeamPartition parts = render::PartitionAtSeam(indices, c.indexCount, positions);
    EXPECT_EQ(parts.lensA.size(), c.lensA);
    EXPECT_EQ(parts.lensB.size(), c.lensB);
    EXPECT_EQ(parts.seam.size(), c.seam);
  }
}

// Which sphere a BuildMesh call gives: plain (98280 indices), stitched
// (97200) or none, when the maps cannot hold both lenses.
struct BuildChoiceCase {
  const char* name;
  bool withMapA;
  bool withMapB;
  int count;
  int width;
  int height;
  int indexCount;
};

class BallBuildChoice : public testing::TestWithParam<BuildChoiceCase> {};

TEST_P(BallBuildChoice, PicksTheMesh) {
  const BuildChoiceCase c = GetParam();
  const std::vector<float> mapA = LabelledMap(0.0f, 0.0f);
  const std::vector<float> mapB = LabelledMap(0.0f, 0.0f);
  CBallModel ball(1000.0f);
  ball.BuildMesh(nullptr, 0, 2, 1, nullptr);  // a mesh that a refused build must drop
  ball.BuildMesh(c.withMapA ? mapA.data() : nullptr, c.count, c.width, c.height,
                 c.withMapB ? mapB.data() : nullptr);
  EXPECT_EQ(ball.indexCount, c.indexCount);
}

// A missing map or a count of 0 or less falls back to the plain sphere, whereas two maps one point
// short, or a frame side of 0 or less, are refused with no indices.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BallBuildChoice,
    testing::Values(BuildChoiceCase{"BothMaps", true, true, kLensMapFloats, 2000, 1000, 97200},
                    BuildChoiceCase{"OnlyMapA", true, false, kLensMapFloats, 2000, 1000, 98280},
                    BuildChoiceCase{"OnlyMapB", false, true, kLensMapFloats, 2000, 1000, 98280},
                    BuildChoiceCase{"NoCount", true, true, 0, 2000, 1000, 98280},
                    BuildChoiceCase{"NegativeCount", true, true, -18824, 2000, 1000, 98280},
                    BuildChoiceCase{"MapsTooSmall", true, true, kLensMapFloats - 2, 2000, 1000, 0},
                    BuildChoiceCase{"NoWidth", true, true, kLensMapFloats, 0, 1000, 0},
                    BuildChoiceCase{"NegativeHeight", true, true, kLensMapFloats, 2000, -1, 0},
                    // The plain sphere needs no frame size.
                    BuildChoiceCase{"PlainWithoutSize", false, false, 0, 0, 0, 98280}),
    [](const testing::TestParamInfo<BuildChoiceCase>& test) {
      return std::string(test.param.name);
    });

}  // namespace
}  // namespace render_test
