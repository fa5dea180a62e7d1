#pragma once
#include <cstddef>
#include <cstdint>

#include "libconvert/remap_table.h"

// The integer steps that interpolate a plane's grid of nodes, shared by the
// table's builder (which works out each sample's correction from them) and
// the per-frame kernels, so that both see the same positions.
namespace convert::remap_grid {

inline constexpr int kCellShift = 3;  // kRemapCell == 1 << kCellShift
static_assert(kRemapCell == 1 << kCellShift);

// from + (to - from) x step / kRemapCell, rounded to nearest (halves up).
inline std::int32_t between(std::int32_t from, std::int32_t to, int step) {
  return from + (((to - from) * step + kRemapCell / 2) >> kCellShift);
}

// A position in 1/256 pixel in the plane's unit, rounded to nearest.
inline std::int32_t to_unit(std::int32_t fixed, int unit_shift) {
  return (fixed + ((1 << unit_shift) >> 1)) >> unit_shift;
}

// The x, y pairs of output row `row`'s nodes [first, end) (at their places
// in out): the node rows above and below it mixed.
inline void interpolate_nodes(const RemapPlane& plane, int row, int first, int end,
                              std::int32_t* out) {
  const int node_row = row >> kCellShift;
  const int step = row & (kRemapCell - 1);
  const std::size_t pairs = 2 * static_cast<std::size_t>(plane.node_columns);
  const std::int32_t* above = plane.nodes.data() + static_cast<std::size_t>(node_row) * pairs;
  const std::int32_t* below = above + pairs;
  for (std::size_t i = 2 * static_cast<std::size_t>(first); i < 2 * static_cast<std::size_t>(end);
       ++i)
    out[i] = between(above[i], below[i], step);
}

inline void interpolate_row(const RemapPlane& plane, int row, std::int32_t* out) {
  interpolate_nodes(plane, row, 0, plane.node_columns, out);
}

// The interpolated position (x and y in the plane's unit) of column
// `column` on a row whose nodes are `row_nodes`.
inline void predict(const std::int32_t* row_nodes, int column, int unit_shift, std::int32_t& x,
                    std::int32_t& y) {
  const std::int32_t* left = row_nodes + 2 * static_cast<std::size_t>(column >> kCellShift);
  const int step = column & (kRemapCell - 1);
  x = to_unit(between(left[0], left[2], step), unit_shift);
  y = to_unit(between(left[1], left[3], step), unit_shift);
}

// Node counts of a plane: one past the last cell, so every cell has a node
// on each side.
inline int node_count(int samples) { return (samples + kRemapCell - 1) / kRemapCell + 1; }

}  // namespace convert::remap_grid
