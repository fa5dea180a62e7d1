#include "libconvert/remap_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "libconvert/remap_grid.h"
#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/parallel_rows.h"
#include "stitch/single_lens_photo_map.h"

namespace convert {
namespace {

// The photo stitchers' cross-fade limits, luma and chroma.
constexpr int kLumaBlendLimit = 48;
constexpr int kChromaBlendLimit = 24;
constexpr int kWeightOne = 256;

// A fade while the reads are built, one row at a time.
struct Fade {
  std::uint32_t index;
  std::uint32_t at;
  std::uint16_t weights;
  std::uint8_t t;
  std::uint8_t width;
};

std::uint32_t pack(int low, int high) {
  return static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
}

// Weights are 8-bit: 0 .. 255 in 1/256 pixel.
constexpr int kMaxWeight = kWeightOne - 1;

std::uint16_t pack_weights(int fx, int fy) {
  return static_cast<std::uint16_t>(std::min(fx, kMaxWeight) | (std::min(fy, kMaxWeight) << 8));
}

struct LumaTap {
  std::uint32_t at = RemapReads::kBlack;
  std::uint16_t weights = 0;
};

// A bilinear tap at a position that leaves room for the right and lower
// neighbours.
LumaTap luma_tap(double x, double y, int offset_x) {
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  const int fx = static_cast<int>(std::lround((x - ix) * kWeightOne));
  const int fy = static_cast<int>(std::lround((y - iy) * kWeightOne));
  return {pack(ix + offset_x, iy), pack_weights(fx, fy)};
}

// ---- Dual-lens cameras ------------------------------------------------

struct DualLensLayout {
  stitch::DualLensPhotoGeometry geometry;
  std::vector<stitch::LayoutRun> luma_runs;
  std::vector<stitch::LayoutRun> chroma_runs;
};

bool make_dual_lens_layout(DualLensLayout& layout) {
  const stitch::DualLensPhotoGeometry& g = layout.geometry;
  if (g.side_by_side()) {
    layout.luma_runs = stitch::side_by_side_layout(g.strip_columns, g.strip_rows, kLumaBlendLimit);
    layout.chroma_runs =
        stitch::side_by_side_layout(g.strip_columns / 2, g.strip_rows / 2, kChromaBlendLimit);
    return stitch::layout_reads_inside(layout.luma_runs, g.strip_columns) &&
           stitch::layout_reads_inside(layout.chroma_runs, g.strip_columns / 2);
  }
  // Held at 270 lens 1 looks up, at 90 down.
  const bool lens1_on_top = g.orientation == stitch::PhotoOrientation::kDegrees270;
  const int top = lens1_on_top ? stitch::kLens1 : stitch::kLens2;
  const int bottom = lens1_on_top ? stitch::kLens2 : stitch::kLens1;
  layout.luma_runs = stitch::stacked_layout(g.output_height, g.strip_rows, kLumaBlendLimit, top, bottom);
  layout.chroma_runs =
      stitch::stacked_layout(g.output_height / 2, g.strip_rows / 2, kChromaBlendLimit, top, bottom);
  return stitch::layout_reads_inside(layout.luma_runs, g.strip_rows) &&
         stitch::layout_reads_inside(layout.chroma_runs, g.strip_rows / 2);
}

// Where one strip pixel of a lens reads: scale 1 gives the luma tap, scale 2
// the chroma sample of the block whose top-left is strip pixel
// (2 row, 2 column).
class StripReader {
 public:
  explicit StripReader(const stitch::DualLensPhotoGeometry& g) : g_(g) {}

  LumaTap luma(int lens, int row, int column) const {
    const stitch::MapPoint p = position(lens, row, column);
    return luma_tap(p.x, p.y, lens == stitch::kLens2 ? g_.source_width / 2 : 0);
  }
  std::uint32_t chroma(int lens, int row, int column) const {
    const stitch::MapPoint p = position(lens, 2 * row, 2 * column);
    return pack(static_cast<int>(p.x) / 2 + (lens == stitch::kLens2 ? g_.source_width / 4 : 0),
                static_cast<int>(p.y) / 2);
  }

 private:
  stitch::MapPoint position(int lens, int row, int column) const {
    return stitch::clamp_to_lens_image(g_, stitch::dual_lens_photo_position(g_, lens, row, column));
  }
  const stitch::DualLensPhotoGeometry& g_;
};

// The run of runs covering pixel (stacked layouts run over rows).
const stitch::LayoutRun& run_at(const std::vector<stitch::LayoutRun>& runs, int pixel) {
  for (const stitch::LayoutRun& run : runs)
    if (pixel < run.end) return run;
  return runs.back();
}

// One output row of one plane: a strip pixel (lens, strip row, strip
// column) per output column, and the fades.
template <typename Write, typename WriteFade>
void dual_lens_row(const DualLensLayout& layout, const std::vector<stitch::LayoutRun>& runs,
                   int row, int columns, Write&& write, WriteFade&& fade) {
  if (layout.geometry.side_by_side()) {
    for (const stitch::LayoutRun& run : runs) {
      for (int column = run.begin; column < run.end; ++column) {
        const int t = column - run.begin;
        write(column, run.lens, row, run.index + t);
        if (run.lens != stitch::kNoLens && run.fade_lens != stitch::kNoLens)
          fade(column, run.fade_lens, row, run.fade_index + t, t, run.fade_width);
      }
    }
    return;
  }
  const stitch::LayoutRun& run = run_at(runs, row);
  const int t = row - run.begin;
  for (int column = 0; column < columns; ++column) {
    write(column, run.lens, run.index + t, column);
    if (run.lens != stitch::kNoLens && run.fade_lens != stitch::kNoLens)
      fade(column, run.fade_lens, run.fade_index + t, column, t, run.fade_width);
  }
}

void fill_dual_lens_luma_row(const DualLensLayout& layout, const StripReader& reader, int row,
                             RemapReads& table, std::vector<Fade>& fades) {
  const std::size_t first = static_cast<std::size_t>(row) * table.width;
  dual_lens_row(
      layout, layout.luma_runs, row, table.width,
      [&](int column, int lens, int strip_row, int strip_column) {
        const LumaTap tap =
            lens == stitch::kNoLens ? LumaTap{} : reader.luma(lens, strip_row, strip_column);
        table.luma_at[first + column] = tap.at;
        table.luma_weights[first + column] = tap.weights;
      },
      [&](int column, int lens, int strip_row, int strip_column, int t, int width) {
        const LumaTap tap = reader.luma(lens, strip_row, strip_column);
        fades.push_back({static_cast<std::uint32_t>(first + column), tap.at, tap.weights,
                         static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(width)});
      });
}

void fill_dual_lens_chroma_row(const DualLensLayout& layout, const StripReader& reader, int row,
                               RemapReads& table, std::vector<Fade>& fades) {
  const int columns = table.width / 2;
  const std::size_t first = static_cast<std::size_t>(row) * columns;
  dual_lens_row(
      layout, layout.chroma_runs, row, columns,
      [&](int column, int lens, int strip_row, int strip_column) {
        table.chroma_at[first + column] = lens == stitch::kNoLens
                                              ? RemapReads::kBlack
                                              : reader.chroma(lens, strip_row, strip_column);
      },
      [&](int column, int lens, int strip_row, int strip_column, int t, int width) {
        fades.push_back({static_cast<std::uint32_t>(first + column),
                         reader.chroma(lens, strip_row, strip_column), 0,
                         static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(width)});
      });
}

// The per-row fade lists, joined in row order, with each row's start.
void join_fades(const std::vector<std::vector<Fade>>& rows, RemapFades& fades) {
  fades = {};
  fades.rows.assign(rows.size() + 1, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    fades.rows[r] = static_cast<std::uint32_t>(fades.size());
    for (const Fade& fade : rows[r]) {
      fades.index.push_back(fade.index);
      fades.at.push_back(fade.at);
      fades.weights.push_back(fade.weights);
      fades.t.push_back(fade.t);
      fades.width.push_back(fade.width);
    }
  }
  fades.rows[rows.size()] = static_cast<std::uint32_t>(fades.size());
}

void size_table(RemapReads& table, int source_width, int source_height, int width, int height) {
  table.width = width;
  table.height = height;
  table.source_width = source_width;
  table.source_height = source_height;
  const auto pixels = static_cast<std::size_t>(width) * height;
  table.luma_at.assign(pixels, RemapReads::kBlack);
  table.luma_weights.assign(pixels, 0);
  table.chroma_at.assign(static_cast<std::size_t>(width / 2) * (height / 2), RemapReads::kBlack);
}

}  // namespace

bool build_dual_lens_reads(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation, RemapReads& table) {
  DualLensLayout layout;
  if (!stitch::prepare_dual_lens_photo_geometry(calibration, source_width, source_height, width,
                                                height, orientation, layout.geometry) ||
      !make_dual_lens_layout(layout))
    return false;
  size_table(table, source_width, source_height, width, height);
  const StripReader reader(layout.geometry);
  std::vector<std::vector<Fade>> luma_fades(static_cast<std::size_t>(height));
  std::vector<std::vector<Fade>> chroma_fades(static_cast<std::size_t>(height / 2));
  // The trigonometry of every position: spread over the cores.
  stitch::for_each_row_band(height / 2, stitch::row_thread_count(), [&](int begin, int end) {
    for (int pair = begin; pair < end; ++pair) {
      for (int row = 2 * pair; row < 2 * pair + 2; ++row)
        fill_dual_lens_luma_row(layout, reader, row, table, luma_fades[static_cast<std::size_t>(row)]);
      fill_dual_lens_chroma_row(layout, reader, pair, table,
                                chroma_fades[static_cast<std::size_t>(pair)]);
    }
  });
  join_fades(luma_fades, table.luma_fades);
  join_fades(chroma_fades, table.chroma_fades);
  return true;
}

bool build_single_lens_reads(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation, RemapReads& table) {
  std::vector<stitch::FixedMapPoint> map(static_cast<std::size_t>(width) * height);
  if (source_width < 2 || source_height < 2 ||
      !stitch::build_single_lens_photo_map(source_width, source_height, centre_x, centre_y, radius,
                                           map.data(), width, height, orientation))
    return false;
  size_table(table, source_width, source_height, width, height);
  const int last_x = (source_width - 1) * kWeightOne;
  const int last_y = (source_height - 1) * kWeightOne;
  const auto inside = [&](stitch::FixedMapPoint p) {
    return p.x >= 0 && p.y >= 0 && p.x <= last_x && p.y <= last_y;
  };
  // A position on the last column or row reads its edge pixel with all
  // but 1/256 of the weight, so the reads stay inside the frame.
  const auto split = [](int fixed, int last_pixel, int& pixel, int& fraction) {
    pixel = fixed >> 8;
    fraction = fixed & (kWeightOne - 1);
    if (pixel >= last_pixel) {
      pixel = last_pixel - 1;
      fraction = kMaxWeight;
    }
  };
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (!inside(map[i])) continue;
    int x = 0, y = 0, fx = 0, fy = 0;
    split(map[i].x, source_width - 1, x, fx);
    split(map[i].y, source_height - 1, y, fy);
    table.luma_at[i] = pack(x, y);
    table.luma_weights[i] = pack_weights(fx, fy);
  }
  // Chroma from each block's top-left entry, as the photo remap reads it.
  const int chroma_columns = width / 2;
  for (int row = 0; row < height / 2; ++row) {
    for (int column = 0; column < chroma_columns; ++column) {
      const stitch::FixedMapPoint p = map[static_cast<std::size_t>(2 * row) * width + 2 * column];
      if (!inside(p)) continue;
      table.chroma_at[static_cast<std::size_t>(row) * chroma_columns + column] =
          pack(std::min((p.x >> 8) / 2, source_width / 2 - 1),
               std::min((p.y >> 8) / 2, source_height / 2 - 1));
    }
  }
  table.luma_fades = {};
  table.luma_fades.rows.assign(static_cast<std::size_t>(height) + 1, 0);
  table.chroma_fades = {};
  table.chroma_fades.rows.assign(static_cast<std::size_t>(height / 2) + 1, 0);
  return true;
}


namespace {

// Nodes where no lens sees take the nearest seen node of their row, or the
// row of the nearest node row with any, so that the grid runs on smoothly
// past the edge of what is seen.
void fill_unseen_nodes(RemapPlane& plane, std::vector<std::uint8_t>& seen) {
  const auto columns = static_cast<std::size_t>(plane.node_columns);
  const auto rows = static_cast<std::size_t>(plane.node_rows);
  const auto copy = [&](std::size_t to, std::size_t from) {
    plane.nodes[2 * to] = plane.nodes[2 * from];
    plane.nodes[2 * to + 1] = plane.nodes[2 * from + 1];
    seen[to] = 1;
  };
  std::vector<std::uint8_t> row_seen(rows, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t first = r * columns;
    std::size_t last_seen = columns;
    for (std::size_t j = 0; j < columns; ++j) {
      if (seen[first + j]) {
        last_seen = j;
      } else if (last_seen < columns) {
        copy(first + j, first + last_seen);
        seen[first + j] = 2;  // filled from the left, not a source for the right-to-left pass
      }
    }
    if (last_seen == columns) continue;
    row_seen[r] = 1;
    for (std::size_t j = columns; j-- > 0;) {
      if (seen[first + j] == 1 && (j == 0 || !seen[first + j - 1])) {
        for (std::size_t k = 0; k < j; ++k) copy(first + k, first + j);
        break;
      }
    }
  }
  const auto copy_row = [&](std::size_t to, std::size_t from) {
    std::copy_n(plane.nodes.begin() + static_cast<std::ptrdiff_t>(2 * from * columns), 2 * columns,
                plane.nodes.begin() + static_cast<std::ptrdiff_t>(2 * to * columns));
  };
  for (std::size_t r = 1; r < rows; ++r)
    if (!row_seen[r] && row_seen[r - 1]) {
      copy_row(r, r - 1);
      row_seen[r] = 1;
    }
  for (std::size_t r = rows - 1; r-- > 0;)
    if (!row_seen[r] && row_seen[r + 1]) {
      copy_row(r, r + 1);
      row_seen[r] = 1;
    }
}

// One plane of the compact table from its exact reads: positions `at` with
// luma weights (null for chroma, read whole), a 4-byte read spanning
// span_rows rows.
void make_plane(int columns, int rows, int unit_shift, int source_columns, int source_rows,
                int span_rows, const std::vector<std::uint32_t>& at, const std::uint16_t* weights,
                const RemapFades& fades, RemapPlane& plane) {
  plane = {};
  plane.columns = columns;
  plane.rows = rows;
  plane.unit_shift = unit_shift;
  plane.source_columns = source_columns;
  plane.source_rows = source_rows;
  plane.fades = fades;
  if (columns <= 0 || rows <= 0) return;
  plane.node_columns = remap_grid::node_count(columns);
  plane.node_rows = remap_grid::node_count(rows);
  // The exact position in the plane's unit.
  const auto exact = [&](std::size_t i, std::int32_t& x, std::int32_t& y) {
    if (at[i] == RemapReads::kBlack) return false;
    x = static_cast<std::int32_t>(at[i] & 0xFFFFu);
    y = static_cast<std::int32_t>(at[i] >> 16);
    if (weights != nullptr) {
      x = x * kWeightOne + (weights[i] & 0xFF);
      y = y * kWeightOne + (weights[i] >> 8);
    }
    return true;
  };
  const auto nodes = static_cast<std::size_t>(plane.node_columns) * plane.node_rows;
  plane.nodes.assign(2 * nodes, 0);
  std::vector<std::uint8_t> seen(nodes, 0);
  for (int i = 0; i < plane.node_rows; ++i) {
    const int row = std::min(i * kRemapCell, rows - 1);
    for (int j = 0; j < plane.node_columns; ++j) {
      const int column = std::min(j * kRemapCell, columns - 1);
      std::int32_t x = 0, y = 0;
      const std::size_t node = static_cast<std::size_t>(i) * plane.node_columns + j;
      if (!exact(static_cast<std::size_t>(row) * columns + column, x, y)) continue;
      plane.nodes[2 * node] = x * (1 << unit_shift);
      plane.nodes[2 * node + 1] = y * (1 << unit_shift);
      seen[node] = 1;
    }
  }
  fill_unseen_nodes(plane, seen);

  const auto samples = static_cast<std::size_t>(columns) * rows;
  plane.correction.assign(2 * samples, 0);
  plane.exception_rows.assign(static_cast<std::size_t>(rows) + 1, 0);
  std::vector<std::int32_t> row_nodes(2 * static_cast<std::size_t>(plane.node_columns));
  const auto last_row = static_cast<std::uint32_t>(source_rows - 1);
  const auto last_column = static_cast<std::uint32_t>(source_columns - 1);
  for (int row = 0; row < rows; ++row) {
    remap_grid::interpolate_row(plane, row, row_nodes.data());
    plane.exception_rows[static_cast<std::size_t>(row)] =
        static_cast<std::uint32_t>(plane.exception_index.size());
    for (int column = 0; column < columns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row) * columns + column;
      std::int8_t* correction = plane.correction.data() + 2 * i;
      std::int32_t x = 0, y = 0;
      correction[0] = RemapPlane::kOffGrid;
      if (!exact(i, x, y)) continue;
      std::int32_t px = 0, py = 0;
      remap_grid::predict(row_nodes.data(), column, unit_shift, px, py);
      const std::int32_t dx = x - px;
      const std::int32_t dy = y - py;
      // Four bytes read from the plane's last row could pass its end.
      const bool edge = (at[i] >> 16) + static_cast<std::uint32_t>(span_rows - 1) >= last_row &&
                        (at[i] & 0xFFFFu) + 3 > last_column;
      if (edge || std::abs(dx) > std::numeric_limits<std::int8_t>::max() ||
          std::abs(dy) > std::numeric_limits<std::int8_t>::max()) {
        plane.exception_index.push_back(static_cast<std::uint32_t>(i));
        plane.exception_at.push_back(at[i]);
        plane.exception_weights.push_back(weights != nullptr ? weights[i] : 0);
        continue;
      }
      correction[0] = static_cast<std::int8_t>(dx);
      correction[1] = static_cast<std::int8_t>(dy);
    }
  }
  plane.exception_rows[static_cast<std::size_t>(rows)] =
      static_cast<std::uint32_t>(plane.exception_index.size());
}

bool fits(std::ptrdiff_t stride, int width, int rows) {
  return stride >= width && stride * rows <= std::numeric_limits<std::int32_t>::max();
}

std::size_t plane_bytes(const RemapPlane& plane) {
  const auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
  const RemapFades& fades = plane.fades;
  return bytes(plane.nodes) + bytes(plane.correction) + bytes(plane.exception_index) +
         bytes(plane.exception_at) + bytes(plane.exception_weights) +
         bytes(plane.exception_rows) + bytes(fades.index) + bytes(fades.at) +
         bytes(fades.weights) + bytes(fades.t) + bytes(fades.width) + bytes(fades.rows);
}

}  // namespace

void make_remap_table(const RemapReads& reads, RemapTable& table) {
  table = {};
  table.width = reads.width;
  table.height = reads.height;
  table.source_width = reads.source_width;
  table.source_height = reads.source_height;
  constexpr int kLumaUnit = 0;    // 1/256 pixel
  constexpr int kChromaUnit = 8;  // whole pixels
  make_plane(reads.width, reads.height, kLumaUnit, reads.source_width, reads.source_height, 2,
             reads.luma_at, reads.luma_weights.data(), reads.luma_fades, table.luma);
  make_plane(reads.width / 2, reads.height / 2, kChromaUnit, reads.source_width / 2,
             reads.source_height / 2, 1, reads.chroma_at, nullptr, reads.chroma_fades,
             table.chroma);
}

bool build_dual_lens_table(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation, RemapTable& table) {
  RemapReads reads;
  if (!build_dual_lens_reads(calibration, source_width, source_height, width, height, orientation,
                             reads))
    return false;
  make_remap_table(reads, table);
  return true;
}

bool build_single_lens_table(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation, RemapTable& table) {
  RemapReads reads;
  if (!build_single_lens_reads(source_width, source_height, centre_x, centre_y, radius, width,
                               height, orientation, reads))
    return false;
  make_remap_table(reads, table);
  return true;
}

bool bind_strides(RemapTable& table, std::ptrdiff_t luma_stride, std::ptrdiff_t u_stride,
                  std::ptrdiff_t v_stride) {
  if (u_stride != v_stride || !fits(luma_stride, table.source_width, table.source_height) ||
      !fits(u_stride, table.source_width / 2, table.source_height / 2))
    return false;
  table.luma_stride = luma_stride;
  table.chroma_stride = u_stride;
  return true;
}

bool bound_to(const RemapTable& table, const stitch::Yuv420View& source) {
  return table.luma_stride != 0 && table.luma_stride == source.y_stride &&
         table.chroma_stride == source.u_stride && source.v_stride == source.u_stride;
}

std::size_t remap_table_bytes(const RemapTable& table) {
  return sizeof(table) + plane_bytes(table.luma) + plane_bytes(table.chroma);
}

}  // namespace convert
