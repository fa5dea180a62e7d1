#include "stitch/dual_lens_photo_grids.h"

#include <algorithm>

#include "stitch/yuv_planes.h"

namespace stitch {
namespace {

// The strip indices [first, last] that runs read from lens, in luma pixels.
void widen_to_reads(const std::vector<LayoutRun>& runs, int lens, int scale, int& first,
                    int& last) {
  // A chroma run of 5 pixels from index 10, at scale 2, widens the interval to 20 and 28. A
  // cross-fade run counts for both lenses it mixes.
  for (const LayoutRun& run : runs) {
    const int count = run.end - run.begin;
    if (run.lens == lens) {
      first = std::min(first, run.index * scale);
      last = std::max(last, (run.index + count - 1) * scale);
    }
    if (run.fade_lens == lens) {
      first = std::min(first, run.fade_index * scale);
      last = std::max(last, (run.fade_index + count - 1) * scale);
    }
  }
}

}  // namespace

bool make_dual_lens_photo_layouts(const DualLensPhotoGeometry& g,
                                  std::vector<LayoutRun>& luma_runs,
                                  std::vector<LayoutRun>& chroma_runs) {
  // Chroma planes have every size halved, rounded up: an odd-height
  // panorama's chroma is one column wider than twice its strips' rows and
  // has one more row than half its luma.
  const int chroma_columns = yuv420_chroma_side(g.output_width);
  const int chroma_rows = yuv420_chroma_side(g.output_height);
  if (g.side_by_side()) {
    luma_runs = side_by_side_layout(g.strip_columns, g.strip_rows, kLumaBlendLimit);
    chroma_runs = side_by_side_layout(g.strip_columns / 2, g.strip_rows / 2, kChromaBlendLimit,
                                      chroma_columns);
    return layout_reads_inside(luma_runs, g.strip_columns) &&
           layout_reads_inside(chroma_runs, g.strip_columns / 2);
  }
  // At 270 lens 1 looks up, at 90 down.
  const bool lens1_on_top = g.orientation == PhotoOrientation::kDegrees270;
  const int top = lens1_on_top ? kLens1 : kLens2;
  const int bottom = lens1_on_top ? kLens2 : kLens1;
  luma_runs = stacked_layout(g.output_height, g.strip_rows, kLumaBlendLimit, top, bottom);
  chroma_runs =
      stacked_layout(chroma_rows, g.strip_rows / 2, kChromaBlendLimit, top, bottom);
  return layout_reads_inside(luma_runs, g.strip_rows) &&
         layout_reads_inside(chroma_runs, g.strip_rows / 2);
}

void build_dual_lens_photo_grids(const DualLensPhotoGeometry& g,
                                 const std::vector<LayoutRun>& luma_runs,
                                 const std::vector<LayoutRun>& chroma_runs, int spacing,
                                 int threads, PhotoMapGrid grids[2]) {
  const std::vector<int> row_bends = dual_lens_photo_row_bends(g);
  const std::vector<int> column_bends = dual_lens_photo_column_bends(g);
  for (int lens = 0; lens < 2; ++lens) {
    // Starts as an empty interval, so a lens that no run reads keeps last below first and gets the
    // zero-size span.
    int first = g.side_by_side() ? g.strip_columns : g.strip_rows;
    int last = -1;
    widen_to_reads(luma_runs, lens, 1, first, last);
    // Chroma can reach further than luma: for side-by-side strips 1054 x 1000, luma reads columns
    // 3 to 1050, while chroma starts at its column 1, moving first to 2.
    widen_to_reads(chroma_runs, lens, 2, first, last);
    const auto position = [&g, lens](int row, int column) {
      return dual_lens_photo_position(g, lens, row, column);
    };
    PhotoMapGrid::Span span{0, 0, 0, 0, spacing, row_bends, column_bends};
    if (last >= first) {
      if (g.side_by_side())
        span = {0, g.strip_rows, first, last + 1, spacing, row_bends, column_bends};
      else
        span = {first, last + 1, 0, g.strip_columns, spacing, row_bends, column_bends};
    }
    grids[lens].build(span, threads, position);
  }
}

}  // namespace stitch
