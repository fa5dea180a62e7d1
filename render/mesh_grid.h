#pragma once
// Pieces shared by the mesh builders: the angle constants the meshes are
// generated with and the triangulation of a row-major vertex grid.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stitch/lens_map.h"

namespace render {

// The meshes use these exact decimal values of pi, 2 pi and pi / 2.
inline constexpr float kMeshPi = static_cast<float>(3.1415926);
inline constexpr float kMeshTwoPi = static_cast<float>(6.2831852);
inline constexpr float kMeshHalfPi = static_cast<float>(1.5707963);

// Lens maps have 181 points a row, 2 degrees apart.
inline constexpr int kMapColumns = stitch::kMapColumns;

// Writes the triangles of rows - 1 bands of slices quads each (rows of
// slices + 1 vertices) to the front of indices and returns their count.
// Each quad is (b, b + 1, b + slices + 1), (b + slices + 1, b + 1,
// b + slices + 2): counter-clockwise seen from outside on the sphere and
// the dome. indices must hold (rows - 1) x slices x 6 entries.
std::int32_t TriangulateGrid(std::vector<std::uint16_t>& indices, int rows, int slices);

// Writes map point `point` divided by (width, height) as the texture
// coordinate of vertex `vertex`.
inline void SetMapUv(std::vector<float>& uv, int vertex, const float* map, int point, int width,
                     int height) {
  uv[2 * static_cast<std::size_t>(vertex)] = map[2 * point] / static_cast<float>(width);
  uv[2 * static_cast<std::size_t>(vertex) + 1] = map[2 * point + 1] / static_cast<float>(height);
}

}  // namespace render
