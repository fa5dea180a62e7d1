#pragma once
// The stitched sphere's triangles sorted by what they show: lens A alone,
// lens B alone, or the seam band where the stitched fragment shader blends
// the two (|x| < kSeamHalfWidth on the unit sphere, lens A towards +x).
// Outside the band one lens has weight 0, so a shader that samples only the
// other draws the same picture with half the texture reads.
#include <cstdint>
#include <vector>

namespace render {

// Half the width of the shader's seam band ("v_pos_x / 0.11").
inline constexpr float kSeamHalfWidth = 0.055f;

struct SeamPartition {
  std::vector<std::uint16_t> lensA;  // GL_TRIANGLES, as the mesh's indices
  std::vector<std::uint16_t> lensB;
  std::vector<std::uint16_t> seam;
};

// The first indexCount indices of a triangle mesh over positions (3 floats
// a vertex), sorted by the x of each triangle's vertices: all at or beyond
// +kSeamHalfWidth is lens A's, all at or below -kSeamHalfWidth lens B's,
// the rest the band's. Triangles naming a vertex past positions are
// dropped.
SeamPartition PartitionAtSeam(const std::vector<std::uint16_t>& indices, int indexCount,
                              const std::vector<float>& positions);

}  // namespace render
