/*
 * Walks the index list a triangle at a time and copies each one whose vertices exist into one of
 * three lists, in mesh order.
 */
#include "render/seam_partition.h"

#include <algorithm>
#include <cstddef>

namespace render {

SeamPartition PartitionAtSeam(const std::vector<std::uint16_t>& indices, int indexCount,
                              const std::vector<float>& positions) {
  SeamPartition partition;
  // A negative count becomes 0 before the cast, which would otherwise make it huge; dividing first
  // drops an incomplete last triangle, so 8 indices give 6.
  const std::size_t used =
      std::min(indices.size(), static_cast<std::size_t>(std::max(indexCount, 0))) / 3 * 3;
  const std::size_t vertices = positions.size() / 3;
  for (std::size_t i = 0; i < used; i += 3) {
    const std::uint16_t* triangle = &indices[i];
    bool allA = true, allB = true, inside = true;
    for (int corner = 0; corner < 3; ++corner) {
      if (triangle[corner] >= vertices) {
        inside = false;
        break;
      }
      const float x = positions[3 * static_cast<std::size_t>(triangle[corner])];
      allA = allA && x >= kSeamHalfWidth;
      allB = allB && x <= -kSeamHalfWidth;
    }
    if (!inside) continue;
    // Corners at x = 0.06, 0.07 and 0.05 fail both tests, so that triangle goes to the seam whole.
    std::vector<std::uint16_t>& part = allA ? partition.lensA : allB ? partition.lensB : partition.seam;
    part.insert(part.end(), triangle, triangle + 3);
  }
  return partition;
}

}  // namespace render
