/*
 * Replaces a costly per-pixel map by exact positions at sparse nodes and two linear blends.
 * GridAxis::set lays out the nodes of rows and columns, PhotoMapGrid::build evaluates the map at
 * their crossings, and the row maxima are then noted. A reader sizes its GridRow with prepare_row,
 * blends vertically once per strip row with interpolate_row, then calls at() for the columns.
 * These reading steps leave the grid unchanged and write only to the caller's GridRow, so threads
 * can share the grid if each has its own row.
 */
#include "stitch/photo_map_grid.h"

#include <algorithm>

namespace stitch {

// Example: pixels 0 to 9 with spacing 4 and no bends give nodes 0, 4, 8, 9; pixel 6 gets cell 1
// and fraction 0.5.
void GridAxis::set(int first, int last_plus_one, int spacing, const std::vector<int>& bends) {
  begin = first;
  end = std::max(first, last_plus_one);
  nodes.clear();
  cell.clear();
  fraction.clear();
  if (end == begin) return;
  // A spacing of 0 or less would keep the loop below from ever advancing.
  const int step = std::max(spacing, 1);
  for (int pixel = begin; pixel < end - 1; pixel += step) nodes.push_back(pixel);
  nodes.push_back(end - 1);
  // A bend between two nodes would be smoothed over; with nodes on it and
  // beside it, each side is interpolated on its own.
  for (const int bend : bends)
    for (int pixel = bend - 1; pixel <= bend + 1; ++pixel)
      if (pixel >= begin && pixel < end) nodes.push_back(pixel);
  // Bend nodes were appended out of order and may repeat regular ones; the walk below needs them
  // ascending.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  cell.resize(static_cast<std::size_t>(end - begin));
  fraction.resize(static_cast<std::size_t>(end - begin));
  // The last node is a cell of its own, so that every node pixel reads its
  // node value unchanged (fraction 0).
  std::size_t node = 0;
  for (int pixel = begin; pixel < end; ++pixel) {
    while (node + 1 < nodes.size() && nodes[node + 1] <= pixel) ++node;
    const auto index = static_cast<std::size_t>(pixel - begin);
    cell[index] = static_cast<std::int32_t>(node);
    const int from = nodes[node];
    const int to = node + 1 < nodes.size() ? nodes[node + 1] : from;
    fraction[index] =
        to == from ? 0.0f : static_cast<float>(pixel - from) / static_cast<float>(to - from);
  }
}

void PhotoMapGrid::prepare_row(GridRow& row) const {
  row.value.resize(static_cast<std::size_t>(columns_.node_count()));
  row.step.resize(static_cast<std::size_t>(columns_.node_count()));
}

void PhotoMapGrid::interpolate_row(int row, GridRow& out) const {
  const auto pixel = static_cast<std::size_t>(row - rows_.begin);
  const auto node_row = static_cast<std::size_t>(rows_.cell[pixel]);
  const auto last_row = static_cast<std::size_t>(rows_.node_count() - 1);
  // On the last node row both neighbours are the same row, which keeps the read inside nodes_.
  const std::size_t next_row = std::min(node_row + 1, last_row);
  const float t = rows_.fraction[pixel];
  const auto node_columns = static_cast<std::size_t>(columns_.node_count());
  const MapPoint* above = nodes_.data() + node_row * node_columns;
  const MapPoint* below = nodes_.data() + next_row * node_columns;
  for (std::size_t j = 0; j < node_columns; ++j) {
    out.value[j] = {above[j].x + (below[j].x - above[j].x) * t,
                    above[j].y + (below[j].y - above[j].y) * t};
  }
  for (std::size_t j = 0; j + 1 < node_columns; ++j) {
    out.step[j] = {out.value[j + 1].x - out.value[j].x, out.value[j + 1].y - out.value[j].y};
  }
  // The last node has no right neighbour, yet at() still reads its step for the final column.
  if (node_columns > 0) out.step[node_columns - 1] = {0.0f, 0.0f};
}

// Starting each maximum at 0 makes a row whose y values are all negative count as 0.
void PhotoMapGrid::note_lowest_reads() {
  const auto node_columns = static_cast<std::size_t>(columns_.node_count());
  node_row_lowest_.assign(static_cast<std::size_t>(rows_.node_count()), 0.0f);
  for (std::size_t i = 0; i < node_row_lowest_.size(); ++i) {
    float lowest = 0.0f;
    for (std::size_t j = 0; j < node_columns; ++j) {
      const float y = nodes_[i * node_columns + j].y;
      if (y > lowest) lowest = y;  // NaN is read at 0
    }
    node_row_lowest_[i] = lowest;
  }
}

// A blend cannot exceed the larger of its two node rows, so node rows with maxima 300 and 310 give
// 310 for the strip rows between them. Rows outside the grid give 0.
float PhotoMapGrid::lowest_read(int row) const {
  if (node_row_lowest_.empty() || !rows_.contains(row)) return 0.0f;
  const auto pixel = static_cast<std::size_t>(row - rows_.begin);
  const auto node_row = static_cast<std::size_t>(rows_.cell[pixel]);
  const std::size_t next_row = std::min(node_row + 1, node_row_lowest_.size() - 1);
  return std::max(node_row_lowest_[node_row], node_row_lowest_[next_row]);
}

// Counts capacity rather than size, since vectors keep their storage when refilled with fewer
// elements.
std::size_t PhotoMapGrid::memory_bytes() const {
  const auto axis_bytes = [](const GridAxis& axis) {
    return axis.nodes.capacity() * sizeof(int) + axis.cell.capacity() * sizeof(std::int32_t) +
           axis.fraction.capacity() * sizeof(float);
  };
  return sizeof(*this) + axis_bytes(rows_) + axis_bytes(columns_) +
         nodes_.capacity() * sizeof(MapPoint) + node_row_lowest_.capacity() * sizeof(float);
}

}  // namespace stitch
