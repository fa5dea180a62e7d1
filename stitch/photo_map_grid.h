#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stitch/lens_map.h"
#include "stitch/parallel_rows.h"

// A strip's map sampled on a coarse grid: exact positions every `spacing`
// pixels, on the last row and column of the covered span and around the
// rows and columns where the map bends sharply, bilinear in between. The map
// is smooth elsewhere, so a grid of a few per cent of the pixels reproduces
// it to a small fraction of a pixel, and building it costs that fraction of
// the exact map's trigonometry.
namespace stitch {

// The pixels [begin, end) of one axis and their grid nodes.
struct GridAxis {
  int begin = 0;
  int end = 0;
  std::vector<int> nodes;             // begin, begin + spacing, ..., end - 1, and bends
  std::vector<std::int32_t> cell;     // per pixel: the node at or before it
  std::vector<float> fraction;        // per pixel: its way to the next node

  // Nodes every `spacing` pixels of [first, last_plus_one), on its last
  // pixel, and on each pixel of `bends` inside it and on its two neighbours.
  void set(int first, int last_plus_one, int spacing, const std::vector<int>& bends = {});
  int node_count() const { return static_cast<int>(nodes.size()); }
  bool contains(int pixel) const { return pixel >= begin && pixel < end; }
};

// The grid interpolated along one strip row: a value and the step to the
// next node for every node column. One per lens and thread.
struct GridRow {
  std::vector<MapPoint> value;
  std::vector<MapPoint> step;
};

class PhotoMapGrid {
 public:
  // The pixels the grid covers and its node spacing; bends are rows and
  // columns where the map's slope jumps, which get nodes of their own.
  struct Span {
    int row_begin;
    int row_end;
    int column_begin;
    int column_end;
    int spacing;
    std::vector<int> row_bends;
    std::vector<int> column_bends;
  };

  // Evaluates position(row, column) (a type with members x and y) at every
  // node of the span, spreading node rows over `threads`. An empty span
  // leaves the grid empty. Throws std::bad_alloc when memory runs out.
  template <typename Position>
  void build(const Span& span, int threads, const Position& position) {
    rows_.set(span.row_begin, span.row_end, span.spacing, span.row_bends);
    columns_.set(span.column_begin, span.column_end, span.spacing, span.column_bends);
    const int node_columns = columns_.node_count();
    nodes_.assign(static_cast<std::size_t>(rows_.node_count()) * node_columns, MapPoint{});
    for_each_row_band(rows_.node_count(), threads, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        MapPoint* out = nodes_.data() + static_cast<std::ptrdiff_t>(i) * node_columns;
        for (int j = 0; j < node_columns; ++j) {
          const auto p = position(rows_.nodes[static_cast<std::size_t>(i)],
                                  columns_.nodes[static_cast<std::size_t>(j)]);
          out[j] = {static_cast<float>(p.x), static_cast<float>(p.y)};
        }
      }
    });
    note_lowest_reads();
  }

  bool empty() const { return nodes_.empty(); }
  const GridAxis& rows() const { return rows_; }
  const GridAxis& columns() const { return columns_; }

  // Sizes row's buffers for this grid (may throw std::bad_alloc).
  void prepare_row(GridRow& row) const;

  // Interpolates between the node rows around strip row `row`, which must lie
  // in rows().
  void interpolate_row(int row, GridRow& out) const;

  // The position of strip column `column` (in columns()) on the row that
  // `row` holds.
  MapPoint at(const GridRow& row, int column) const {
    const auto pixel = static_cast<std::size_t>(column - columns_.begin);
    const auto node = static_cast<std::size_t>(columns_.cell[pixel]);
    const float t = columns_.fraction[pixel];
    const MapPoint value = row.value[node];
    const MapPoint step = row.step[node];
    return {value.x + step.x * t, value.y + step.y * t};
  }

  // The largest source y that strip row `row` (in rows()) reads before
  // clamping: positions between nodes are blends of the nodes around them.
  float lowest_read(int row) const;

  std::size_t memory_bytes() const;

 private:
  void note_lowest_reads();

  GridAxis rows_;
  GridAxis columns_;
  std::vector<MapPoint> nodes_;  // node rows x node columns
  std::vector<float> node_row_lowest_;  // per node row: its largest y
};

}  // namespace stitch
