#pragma once
#include <cstdint>
#include <vector>

// How a dual-lens panorama is put together from its two strips, one plane
// at a time (chroma planes with every size halved). Side by side, lens 1's
// strip fills the middle and lens 2's is split at its centre across the
// left and right edges; stacked, the top strip fills the upper half and the
// bottom strip the lower. Where the strips overlap, a linear cross-fade of
// up to blend_limit pixels joins them across the boundary; where neither
// strip reaches (a field of view below 180 degrees), the panorama is black.
namespace stitch {

inline constexpr int kNoLens = -1;

// Output pixels [begin, end) of a row (side by side) or of a column
// (stacked) that read one strip index after the other, starting at `index`
// of `lens`; in a cross-fade also from `fade_index` of `fade_lens`, the
// pixel at begin + t weighing that one t / fade_width.
struct LayoutRun {
  int begin;
  int end;
  int lens;        // kNoLens: black
  int index;
  int fade_lens;   // kNoLens: no cross-fade
  int fade_index;
  int fade_width;
};

// Columns of an output row 2 x strip_rows wide from strips strip_columns
// wide: the overlap o = strip_columns - strip_rows, a cross-fade
// min(blend_limit, o) wide (none when o <= 0) centred on each boundary.
std::vector<LayoutRun> side_by_side_layout(int strip_columns, int strip_rows, int blend_limit);
// The same for a row output_columns wide (at least 2 x strip_rows): the
// columns beyond continue lens 2's strip at the right edge. The chroma plane
// of a panorama of odd height h is h columns wide from strips (h - 1) / 2
// rows high.
std::vector<LayoutRun> side_by_side_layout(int strip_columns, int strip_rows, int blend_limit,
                                           int output_columns);

// Rows of an output output_rows high from strips strip_rows high: the top
// strip from row 0 down, the bottom strip ending on the last row, and
// min(blend_limit, 2 x strip_rows - output_rows) rounded down to an even
// number of cross-fade rows centred on the middle row.
std::vector<LayoutRun> stacked_layout(int output_rows, int strip_rows, int blend_limit,
                                      int top_lens, int bottom_lens);

// True when every index the runs read lies in [0, count).
bool layout_reads_inside(const std::vector<LayoutRun>& runs, int count);

// from x (1 - t / width) + to x t / width, rounded to nearest (halves up),
// in exact integer arithmetic.
inline std::uint8_t cross_fade(int from, int to, int t, int width) {
  return static_cast<std::uint8_t>((2 * (from * (width - t) + to * t) + width) / (2 * width));
}

}  // namespace stitch
