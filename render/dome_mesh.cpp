/*
 * Fills a shape model's existing buffers with a dome: positions on a unit sphere, texture
 * coordinates from the lens map, then the grid's indices. Positions and coordinates number the
 * vertices alike, row by row, so vertex n belongs to map point n. The vectors are written in place
 * and must already have room for every vertex.
 */
#include "render/dome_mesh.h"

#include <cmath>
#include <cstddef>

#include "render/mesh_grid.h"

namespace render {
namespace {

constexpr int kDomeRows = stitch::kSingleLensMapRows;  // 0 to 96 degrees in 2-degree steps

void BuildDomePositions(std::vector<float>& positions) {
  for (int k = 0; k < kDomeRows; ++k) {
    // Dividing by 90 makes each row 2 degrees: the last, k = 48, lies at 96.
    const float theta = static_cast<float>(k) / 90.0f * kMeshPi;
    for (int l = 0; l < kMapColumns; ++l) {
      const float phi = static_cast<float>(l) / 180.0f * kMeshTwoPi - kMeshHalfPi;
      float* position = positions.data() + 3 * static_cast<std::size_t>(k * kMapColumns + l);
      position[0] = std::cos(phi) * std::sin(theta);
      position[1] = std::cos(theta);
      position[2] = std::sin(phi) * std::sin(theta);
    }
  }
}

void MapDomeUv(std::vector<float>& uv, const float* map, int count, int width, int height) {
  if (map == nullptr || width <= 0 || height <= 0) return;
  const int vertices = kDomeRows * kMapColumns;
  // Both floats of a point must lie within the count the caller gave.
  for (int n = 0; n < vertices && 2 * n + 1 < count; ++n) SetMapUv(uv, n, map, n, width, height);
}

}  // namespace

void BuildDome(CShapeModel& model, const float* map, int count, int width, int height) {
  BuildDomePositions(model.positions);
  MapDomeUv(model.uvA, map, count, width, height);
  model.indexCount = TriangulateGrid(model.indices, kDomeRows, model.slices);
}

}  // namespace render
