#pragma once
#include <vector>

#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/photo_map_grid.h"

// How a dual-lens panorama reads its two strips: the layouts of runs and
// the coarse grids of positions, shared by the photo stitcher and the video
// remap table so that a video's panorama is a photo's.
namespace stitch {

// Strip pixels between grid nodes, where the exact map is evaluated.
inline constexpr int kPhotoGridSpacing = 8;
// The widest cross-fades between the strips, in output pixels.
inline constexpr int kLumaBlendLimit = 48;
inline constexpr int kChromaBlendLimit = 24;

// The luma and chroma layouts of the geometry's orientation (side by side
// over columns, stacked over rows); false when a run would read outside
// its strip. Throws std::bad_alloc.
bool make_dual_lens_photo_layouts(const DualLensPhotoGeometry& g,
                                  std::vector<LayoutRun>& luma_runs,
                                  std::vector<LayoutRun>& chroma_runs);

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
