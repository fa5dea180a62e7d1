#pragma once
#include <vector>

#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/photo_map_grid.h"

// The coarse grids of a dual-lens panorama's two strips, shared by the
// photo stitcher and the video remap table so both read the same positions.
namespace stitch {

// Strip pixels between grid nodes, where the exact map is evaluated.
inline constexpr int kPhotoGridSpacing = 8;

// Each lens's grid covers the strip pixels the layouts read (luma runs, and
// chroma runs at twice their indices): side by side all rows and the
// columns around the boundaries, stacked all columns and the rows down to
// (or up from) the cross-fade. The nodes are spread over `threads`. Throws
// std::bad_alloc.
void build_dual_lens_photo_grids(const DualLensPhotoGeometry& g,
                                 const std::vector<LayoutRun>& luma_runs,
                                 const std::vector<LayoutRun>& chroma_runs, int spacing,
                                 int threads, PhotoMapGrid grids[2]);

// Strip pixel (row, column) of a grid row that holds `row`, clamped into
// the lens image as the exact map's positions are (NaN lands on 0).
inline MapPoint clamped_grid_position(const DualLensPhotoGeometry& g, const PhotoMapGrid& grid,
                                      const GridRow& row, int column) {
  const MapPoint p = grid.at(row, column);
  const float last_x = static_cast<float>(g.last_x());
  const float last_y = static_cast<float>(g.last_y());
  const float x = p.x > 0.0f ? p.x : 0.0f;
  const float y = p.y > 0.0f ? p.y : 0.0f;
  return {x < last_x ? x : last_x, y < last_y ? y : last_y};
}

}  // namespace stitch
