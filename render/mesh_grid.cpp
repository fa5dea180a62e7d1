/*
 * Turns a row-major vertex grid into 16-bit triangle indices, band by band. The next row starts
 * slices + 1 vertices on, so 90 slices give 0, 1, 91 and 91, 1, 92 first.
 */
#include "render/mesh_grid.h"

#include <cstddef>

namespace render {

std::int32_t TriangulateGrid(std::vector<std::uint16_t>& indices, int rows, int slices) {
  std::size_t next = 0;
  auto append = [&](int vertex) { indices[next++] = static_cast<std::uint16_t>(vertex); };
  for (int band = 0; band + 1 < rows; ++band) {
    for (int column = 0; column < slices; ++column) {
      const int b = band * (slices + 1) + column;
      append(b);
      append(b + 1);
      append(b + slices + 1);
      append(b + slices + 1);
      append(b + 1);
      append(b + slices + 2);
    }
  }
  return static_cast<std::int32_t>(next);
}

}  // namespace render
