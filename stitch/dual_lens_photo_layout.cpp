#include "stitch/dual_lens_photo_layout.h"

#include <algorithm>

namespace stitch {
namespace {

int even_floor(int value) { return value - (value & 1); }

// Appends pixels [begin, end) reading `lens` from `index` on, black where
// the index leaves [0, count).
void append_clipped(std::vector<LayoutRun>& runs, int begin, int end, int lens, int index,
                    int count) {
  if (end <= begin) return;
  const int covered_begin = std::clamp(begin - index, begin, end);
  const int covered_end = std::clamp(begin + (count - index), covered_begin, end);
  if (covered_begin > begin) runs.push_back({begin, covered_begin, kNoLens, 0, kNoLens, 0, 0});
  if (covered_end > covered_begin)
    runs.push_back({covered_begin, covered_end, lens, index + (covered_begin - begin), kNoLens, 0,
                    0});
  if (end > covered_end) runs.push_back({covered_end, end, kNoLens, 0, kNoLens, 0, 0});
}

void append_fade(std::vector<LayoutRun>& runs, int begin, int width, int lens, int index,
                 int fade_lens, int fade_index, int fade_width) {
  if (width > 0) runs.push_back({begin, begin + width, lens, index, fade_lens, fade_index, fade_width});
}

}  // namespace

std::vector<LayoutRun> side_by_side_layout(int strip_columns, int strip_rows, int blend_limit) {
  return side_by_side_layout(strip_columns, strip_rows, blend_limit, 2 * strip_rows);
}

std::vector<LayoutRun> side_by_side_layout(int strip_columns, int strip_rows, int blend_limit,
                                           int output_columns) {
  constexpr int kMiddleLens = 0;  // lens 1
  constexpr int kEdgeLens = 1;    // lens 2
  const int hc = strip_columns;
  const int ir = strip_rows;
  const int overlap = hc - ir;
  const int blend = std::min(blend_limit, overlap);
  const int d = blend > 0 ? blend / 2 : 0;
  // The boundaries lie at ir / 2 and ir / 2 + ir; lens 1's strip column
  // overlap / 2 meets the first of them.
  const int first_boundary = ir / 2;
  const int second_boundary = ir / 2 + ir;
  const int width = std::max(output_columns, 2 * ir);
  const int middle_shift = overlap / 2 - first_boundary;  // strip 1 column - output column
  const int left_shift = hc / 2;                          // strip 2, left part
  const int right_shift = overlap / 2 - second_boundary;  // strip 2, right part

  std::vector<LayoutRun> runs;
  append_clipped(runs, 0, first_boundary - d, kEdgeLens, left_shift, hc);
  append_fade(runs, first_boundary - d, 2 * d, kEdgeLens, first_boundary - d + left_shift,
              kMiddleLens, first_boundary - d + middle_shift, blend);
  append_clipped(runs, first_boundary + d, second_boundary - d, kMiddleLens,
                 first_boundary + d + middle_shift, hc);
  append_fade(runs, second_boundary - d, 2 * d, kMiddleLens, second_boundary - d + middle_shift,
              kEdgeLens, second_boundary - d + right_shift, blend);
  // The last run reaches the right edge also when ir is odd (a chroma
  // plane of a panorama 4k + 2 rows high).
  append_clipped(runs, second_boundary + d, width, kEdgeLens, second_boundary + d + right_shift,
                 hc);
  return runs;
}

std::vector<LayoutRun> stacked_layout(int output_rows, int strip_rows, int blend_limit,
                                      int top_lens, int bottom_lens) {
  const int ho = output_rows;
  const int blend = std::max(0, even_floor(std::min(blend_limit, 2 * strip_rows - ho)));
  const int fade_begin = ho / 2 - blend / 2;
  // The bottom strip's last row is the output's last row.
  const int bottom_shift = strip_rows - ho;
  std::vector<LayoutRun> runs;
  append_clipped(runs, 0, fade_begin, top_lens, 0, strip_rows);
  append_fade(runs, fade_begin, blend, top_lens, fade_begin, bottom_lens,
              fade_begin + bottom_shift, blend);
  append_clipped(runs, fade_begin + blend, ho, bottom_lens, fade_begin + blend + bottom_shift,
                 strip_rows);
  return runs;
}

bool layout_reads_inside(const std::vector<LayoutRun>& runs, int count) {
  const auto inside = [count](int lens, int first, int length) {
    return lens == kNoLens || (first >= 0 && first + length <= count);
  };
  return std::all_of(runs.begin(), runs.end(), [&](const LayoutRun& run) {
    const int length = run.end - run.begin;
    return inside(run.lens, run.index, length) && inside(run.fade_lens, run.fade_index, length);
  });
}

}  // namespace stitch
