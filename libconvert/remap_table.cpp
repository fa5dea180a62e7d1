/*
 * Works out where the pixels of a panorama read in a camera frame, then turns those places into
 * byte offsets for given plane strides. A builder first fills packed positions and luma weights,
 * with per-row lists of fades where a second lens is mixed in. bind_strides then swaps the
 * positions for offsets or window runs, plus a list of reads too near the end of the plane, and
 * frees the positions. Binding to new strides recovers the positions from the last binding, so the
 * table need not be built again. Building again empties the bindings, so bind_strides has to
 * follow each build.
 */
#include "libconvert/remap_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "libconvert/remap_encoding.h"
#include "stitch/dual_lens_photo_grids.h"
#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/parallel_rows.h"
#include "stitch/single_lens_photo_map.h"
#include "stitch/turned_dual_lens_reads.h"

namespace convert {
namespace {

using remap_encoding::kWeightOne;
using remap_encoding::offset_of;
using remap_encoding::pack;

// A fade while the table is built, one row at a time.
struct Fade {
  // Output pixel within its own plane, counted row by row: row * columns + column.
  std::uint32_t index;
  // Packed source position of the second lens's read; the first lens's read sits in the table
  // itself at index.
  std::uint32_t at;
  std::uint16_t weights;
  // Step within a fade of width steps. Strip layouts count it from the start of the run; turned
  // panoramas store the row weight here, which is then between 0 and kTurnedFadeSteps, ends
  // excluded.
  std::uint8_t t;
  std::uint8_t width;
};
// Fade widths are at most the blend limits.
static_assert(stitch::kLumaBlendLimit <= 255 && stitch::kChromaBlendLimit <= 255);

// Weights are 8-bit: 0 .. 255 in 1/256 pixel.
constexpr int kMaxWeight = kWeightOne - 1;

// fx goes in the low byte and fy in the high byte: 64 and 128 give 64 + 128 * 256 = 32832. A
// fraction rounded up to 256 is held at 255, as it would otherwise spill out of its byte and, for
// fx, corrupt fy.
std::uint16_t pack_weights(int fx, int fy) {
  return static_cast<std::uint16_t>(std::min(fx, kMaxWeight) | (std::min(fy, kMaxWeight) << 8));
}

// A default tap is a black pixel, which is how output pixels with no lens are written.
struct LumaTap {
  std::uint32_t at = RemapTable::kBlack;
  std::uint16_t weights = 0;
};

// A bilinear tap at a position that leaves room for the right and lower
// neighbours.
LumaTap luma_tap(double x, double y, int offset_x) {
  // The cast truncates, which is the floor only for positions that are not negative.
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  // Rounding can reach a full 256: x = 10.999 gives 0.999 * 256 = 255.7, so 256. pack_weights then
  // stores 255 with pixel 10 rather than moving on to pixel 11.
  const int fx = static_cast<int>(std::lround((x - ix) * kWeightOne));
  const int fy = static_cast<int>(std::lround((y - iy) * kWeightOne));
  // The offset is added to the whole pixel only, after the split, so it leaves the fraction alone.
  return {pack(ix + offset_x, iy), pack_weights(fx, fy)};
}

// ---- Dual-lens cameras ------------------------------------------------

struct DualLensLayout {
  stitch::DualLensPhotoGeometry geometry;
  std::vector<stitch::LayoutRun> luma_runs;
  std::vector<stitch::LayoutRun> chroma_runs;
  // Indexed by lens number, as are the row buffers of the readers.
  stitch::PhotoMapGrid grids[2];
};

// The runs, and the photo stitcher's grids over what they read.
bool make_dual_lens_layout(DualLensLayout& layout) {
  if (!stitch::make_dual_lens_photo_layouts(layout.geometry, layout.luma_runs,
                                            layout.chroma_runs))
    return false;
  // The grids are built over what the runs read, so the runs have to be complete by now.
  stitch::build_dual_lens_photo_grids(layout.geometry, layout.luma_runs, layout.chroma_runs,
                                      stitch::kPhotoGridSpacing, stitch::row_thread_count(),
                                      layout.grids);
  return true;
}

// Where one strip pixel of a lens reads, from the lens's grid as the photo
// stitcher reads it: luma taps, and the chroma sample of the block whose
// top-left is strip pixel (2 row, 2 column). One per thread: it keeps each
// lens's last interpolated grid row.
class StripReader {
 public:
  // Only a reference to the layout is kept, so the layout must outlive the reader. A lens whose
  // grid is empty gets no row buffer, and must not be asked for a position.
  explicit StripReader(const DualLensLayout& layout) : layout_(layout) {
    for (int lens = 0; lens < 2; ++lens)
      if (!layout.grids[lens].empty()) layout.grids[lens].prepare_row(rows_[lens]);
  }

  LumaTap luma(int lens, int row, int column) {
    const stitch::MapPoint p = position(lens, row, column);
    // The two lens images lie side by side in the frame, so lens 2 starts half a frame width in:
    // at column 2000 of a frame 4000 wide.
    return luma_tap(p.x, p.y, lens == stitch::kLens2 ? layout_.geometry.source_width / 2 : 0);
  }
  std::uint32_t chroma(int lens, int row, int column) {
    const stitch::MapPoint p = position(lens, 2 * row, 2 * column);
    // Chroma takes one whole sample without weights. A luma x of 101.7 becomes 101, then chroma
    // column 50; lens 2 adds a quarter of the luma width, which is half of the chroma plane.
    return pack(static_cast<int>(p.x) / 2 +
                    (lens == stitch::kLens2 ? layout_.geometry.source_width / 4 : 0),
                static_cast<int>(p.y) / 2);
  }

 private:
  stitch::MapPoint position(int lens, int row, int column) {
    const stitch::PhotoMapGrid& grid = layout_.grids[lens];
    // Columns of one strip row share one interpolated grid row, so the work is done once per row
    // and lens. The lenses are tracked apart because a fade can read them at different strip rows.
    if (row_held_[lens] != row) {
      grid.interpolate_row(row, rows_[lens]);
      row_held_[lens] = row;
    }
    return stitch::clamped_grid_position(layout_.geometry, grid, rows_[lens], column);
  }

  const DualLensLayout& layout_;
  stitch::GridRow rows_[2];
  // No strip row is -1, so the first read of each lens always interpolates.
  int row_held_[2] = {-1, -1};
};

// The run of runs covering pixel (stacked layouts run over rows).
const stitch::LayoutRun& run_at(const std::vector<stitch::LayoutRun>& runs, int pixel) {
  // The first run that ends beyond the pixel wins, which relies on the runs being in rising order.
  // A pixel past the last end falls to the last run, and runs must not be empty, since back()
  // needs an element.
  for (const stitch::LayoutRun& run : runs)
    if (pixel < run.end) return run;
  return runs.back();
}

// One output row of one plane: a strip pixel (lens, strip row, strip
// column) per output column, and the fades.
template <typename Write, typename WriteFade>
void dual_lens_row(const DualLensLayout& layout, const std::vector<stitch::LayoutRun>& runs,
                   int row, int columns, Write&& write, WriteFade&& fade) {
  // Side by side, the runs divide the columns and the output row is the strip row. Stacked, the
  // runs divide the rows, so one run serves the whole output row and the column passes through
  // unchanged.
  if (layout.geometry.side_by_side()) {
    for (const stitch::LayoutRun& run : runs) {
      for (int column = run.begin; column < run.end; ++column) {
        // Steps into the run carry over to both strips. With begin 100 and index 40, output column
        // 107 has t = 7 and reads strip column 47; the second lens reads fade_index + 7.
        const int t = column - run.begin;
        // write is called for kNoLens too, so the callback has to test for it before it reads a
        // grid. fade is called only when both lenses are real.
        write(column, run.lens, row, run.index + t);
        if (run.lens != stitch::kNoLens && run.fade_lens != stitch::kNoLens)
          fade(column, run.fade_lens, row, run.fade_index + t, t, run.fade_width);
      }
    }
    return;
  }
  // Found once, as the whole output row lies in the same run; t, and with it the fade step, is
  // then constant along the row.
  const stitch::LayoutRun& run = run_at(runs, row);
  const int t = row - run.begin;
  for (int column = 0; column < columns; ++column) {
    write(column, run.lens, run.index + t, column);
    if (run.lens != stitch::kNoLens && run.fade_lens != stitch::kNoLens)
      fade(column, run.fade_lens, run.fade_index + t, column, t, run.fade_width);
  }
}

void fill_dual_lens_luma_row(const DualLensLayout& layout, StripReader& reader, int row,
                             RemapTable& table, std::vector<Fade>& fades) {
  // Widened before the multiplication, so that the index of a large panorama does not overflow an
  // int.
  const std::size_t first = static_cast<std::size_t>(row) * table.width;
  dual_lens_row(
      layout, layout.luma_runs, row, table.width,
      [&](int column, int lens, int strip_row, int strip_column) {
        // Black is chosen here, before the reader is touched, because kNoLens is no index into its
        // grids.
        const LumaTap tap =
            lens == stitch::kNoLens ? LumaTap{} : reader.luma(lens, strip_row, strip_column);
        table.luma_at[first + column] = tap.at;
        table.luma_weights[first + column] = tap.weights;
      },
      [&](int column, int lens, int strip_row, int strip_column, int t, int width) {
        const LumaTap tap = reader.luma(lens, strip_row, strip_column);
        // Fades are appended in column order to this row's own list, so rows filled at the same
        // time share no list.
        fades.push_back({static_cast<std::uint32_t>(first + column), tap.at, tap.weights,
                         static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(width)});
      });
}

void fill_dual_lens_chroma_row(const DualLensLayout& layout, StripReader& reader, int row,
                               RemapTable& table, std::vector<Fade>& fades) {
  const int columns = table.width / 2;
  // Chroma has its own index space with half the columns, so fade indices of the two planes cannot
  // be mixed.
  const std::size_t first = static_cast<std::size_t>(row) * columns;
  dual_lens_row(
      layout, layout.chroma_runs, row, columns,
      [&](int column, int lens, int strip_row, int strip_column) {
        table.chroma_at[first + column] = lens == stitch::kNoLens
                                              ? RemapTable::kBlack
                                              : reader.chroma(lens, strip_row, strip_column);
      },
      [&](int column, int lens, int strip_row, int strip_column, int t, int width) {
        // The weights stay 0 because a chroma read is a single sample with nothing to interpolate.
        fades.push_back({static_cast<std::uint32_t>(first + column),
                         reader.chroma(lens, strip_row, strip_column), 0,
                         static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(width)});
      });
}

// The per-row fade lists, joined in row order, with each row's start.
void join_fades(const std::vector<std::vector<Fade>>& rows, RemapTable::Fades& fades) {
  fades = {};
  // One entry more than there are rows, so row r always owns the fades from rows[r] up to, not
  // including, rows[r + 1]. Rows with 2, 0 and 3 fades give 0, 2, 2, 5; an empty row has equal
  // ends.
  fades.rows.assign(rows.size() + 1, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    fades.rows[r] = static_cast<std::uint32_t>(fades.index.size());
    for (const Fade& fade : rows[r]) {
      fades.index.push_back(fade.index);
      fades.at.push_back(fade.at);
      fades.weights.push_back(fade.weights);
      fades.t.push_back(fade.t);
      fades.width.push_back(fade.width);
    }
  }
  fades.rows[rows.size()] = static_cast<std::uint32_t>(fades.index.size());
}

// Resets a table that may have been used before. Each position starts as kBlack, so the turned and
// single-lens builders can simply skip pixels that read nothing.
void size_table(RemapTable& table, int source_width, int source_height, int width, int height) {
  table.width = width;
  table.height = height;
  table.source_width = source_width;
  table.source_height = source_height;
  const auto pixels = static_cast<std::size_t>(width) * height;
  table.luma_at.assign(pixels, RemapTable::kBlack);
  table.luma_weights.assign(pixels, 0);
  // The old bindings must go: rebind takes fresh positions when there are some, but bound_to would
  // still match the strides of the old reads.
  table.luma_reads = {};
  table.chroma_reads = {};
  table.chroma_at.assign(static_cast<std::size_t>(width / 2) * (height / 2), RemapTable::kBlack);
}

}  // namespace

// Geometry, runs and grids are worked out in a local layout first, so a false return leaves the
// table as it was.
bool build_dual_lens_table(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation, RemapTable& table) {
  DualLensLayout layout;
  if (!stitch::prepare_dual_lens_photo_geometry(calibration, source_width, source_height, width,
                                                height, orientation, layout.geometry) ||
      !make_dual_lens_layout(layout))
    return false;
  size_table(table, source_width, source_height, width, height);
  // One list per row, sized before the bands start, so that bands write to separate elements and
  // the vectors never grow while they run.
  std::vector<std::vector<Fade>> luma_fades(static_cast<std::size_t>(height));
  std::vector<std::vector<Fade>> chroma_fades(static_cast<std::size_t>(height / 2));
  // Bands count chroma rows, each taken with its two luma rows: pair 5 fills luma rows 10 and 11
  // and chroma row 5. No row belongs to two bands, so the writes need no lock.
  stitch::for_each_row_band(height / 2, stitch::row_thread_count(), [&](int begin, int end) {
    // Made inside the band because the reader changes its held rows as it reads; sharing one
    // between bands would mix their rows.
    StripReader reader(layout);
    for (int pair = begin; pair < end; ++pair) {
      for (int row = 2 * pair; row < 2 * pair + 2; ++row)
        fill_dual_lens_luma_row(layout, reader, row, table, luma_fades[static_cast<std::size_t>(row)]);
      fill_dual_lens_chroma_row(layout, reader, pair, table,
                                chroma_fades[static_cast<std::size_t>(pair)]);
    }
  });
  // Joined only after all bands are done, which keeps the fades in row order whichever band
  // finished first.
  join_fades(luma_fades, table.luma_fades);
  join_fades(chroma_fades, table.chroma_fades);
  return true;
}

namespace {

// Where a turned dual-lens panorama's samples read, from the turned reads'
// grids and weights as the photo stitcher reads them: lens 1 where its
// weight is whole or shared, lens 2 alone, or lens 2 as the fade's second
// read. One per thread: it keeps each lens's last interpolated grid row.
class TurnedReader {
 public:
  // Keeps references to the geometry and the reads, which must outlive it. The weight buffer is
  // one luma row long and is reused for chroma rows, which need half of it.
  TurnedReader(const stitch::DualLensPhotoGeometry& geometry,
               const stitch::TurnedDualLensReads& reads)
      : geometry_(geometry),
        reads_(reads),
        weights_(static_cast<std::size_t>(geometry.output_width)) {
    for (int lens = 0; lens < 2; ++lens) reads.grids[lens].prepare_row(rows_[lens]);
  }

  void luma_row(int row, RemapTable& table, std::vector<Fade>& fades) {
    // One weight per column decides the reads: kTurnedBlack for none, 0 for lens 1 alone,
    // kTurnedFadeSteps for lens 2 alone, and values between for both.
    stitch::turned_row_weights(reads_, stitch::TurnedPlane::kLuma, row, weights_.data());
    // Has to come before the taps of this row, since luma() and chroma() take whatever row is held
    // without checking it.
    hold_row(row);
    const std::size_t first = static_cast<std::size_t>(row) * table.width;
    for (int column = 0; column < table.width; ++column) {
      const std::uint8_t weight = weights_[static_cast<std::size_t>(column)];
      // Leaves the kBlack that size_table wrote.
      if (weight == stitch::kTurnedBlack) continue;
      const LumaTap tap = luma(weight == stitch::kTurnedFadeSteps ? stitch::kLens2 : stitch::kLens1,
                               column);
      table.luma_at[first + column] = tap.at;
      table.luma_weights[first + column] = tap.weights;
      // In a shared pixel lens 1 is already in the table, so lens 2 goes to the fade list, with
      // the weight as its step.
      if (weight != 0 && weight != stitch::kTurnedFadeSteps) {
        const LumaTap second = luma(stitch::kLens2, column);
        fades.push_back({static_cast<std::uint32_t>(first + column), second.at, second.weights,
                         weight, static_cast<std::uint8_t>(stitch::kTurnedFadeSteps)});
      }
    }
  }

  void chroma_row(int row, RemapTable& table, std::vector<Fade>& fades) {
    stitch::turned_row_weights(reads_, stitch::TurnedPlane::kChroma, row, weights_.data());
    // The grids are laid out in luma pixels, so chroma row 7 reads grid row 14, and its columns
    // are doubled in the same way.
    hold_row(2 * row);
    const int columns = table.width / 2;
    const std::size_t first = static_cast<std::size_t>(row) * columns;
    for (int column = 0; column < columns; ++column) {
      const std::uint8_t weight = weights_[static_cast<std::size_t>(column)];
      if (weight == stitch::kTurnedBlack) continue;
      table.chroma_at[first + column] = chroma(
          weight == stitch::kTurnedFadeSteps ? stitch::kLens2 : stitch::kLens1, 2 * column);
      if (weight != 0 && weight != stitch::kTurnedFadeSteps)
        fades.push_back({static_cast<std::uint32_t>(first + column),
                         chroma(stitch::kLens2, 2 * column), 0, weight,
                         static_cast<std::uint8_t>(stitch::kTurnedFadeSteps)});
    }
  }

 private:
  void hold_row(int row) {
    if (row == row_held_) return;
    // Both lenses are refilled together, as one output row can read either or both. This is why a
    // single held row number is enough here, unlike in StripReader.
    for (int lens = 0; lens < 2; ++lens) reads_.grids[lens].interpolate_row(row, rows_[lens]);
    row_held_ = row;
  }
  stitch::MapPoint position(int lens, int column) const {
    return stitch::clamped_grid_position(geometry_, reads_.grids[lens], rows_[lens], column);
  }
  LumaTap luma(int lens, int column) const {
    const stitch::MapPoint p = position(lens, column);
    return luma_tap(p.x, p.y, lens == stitch::kLens2 ? geometry_.source_width / 2 : 0);
  }
  std::uint32_t chroma(int lens, int luma_column) const {
    const stitch::MapPoint p = position(lens, luma_column);
    return pack(static_cast<int>(p.x) / 2 +
                    (lens == stitch::kLens2 ? geometry_.source_width / 4 : 0),
                static_cast<int>(p.y) / 2);
  }

  const stitch::DualLensPhotoGeometry& geometry_;
  const stitch::TurnedDualLensReads& reads_;
  std::vector<std::uint8_t> weights_;
  stitch::GridRow rows_[2];
  int row_held_ = -1;
};

}  // namespace

bool build_dual_lens_table(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation,
                           const stitch::ViewAngles& orient, RemapTable& table) {
  // Without a turn the strips can be read directly, so the work goes to the builder above. From
  // here on the runs serve only to make the turned reads, and layout.grids stays empty.
  if (!stitch::turns(orient))
    return build_dual_lens_table(calibration, source_width, source_height, width, height,
                                 orientation, table);
  DualLensLayout layout;
  if (!stitch::prepare_dual_lens_photo_geometry(calibration, source_width, source_height, width,
                                                height, orientation, layout.geometry) ||
      !stitch::make_dual_lens_photo_layouts(layout.geometry, layout.luma_runs,
                                            layout.chroma_runs))
    return false;
  stitch::TurnedDualLensReads reads;
  stitch::build_turned_dual_lens_reads(layout.geometry, layout.luma_runs, layout.chroma_runs,
                                       orient, stitch::kPhotoGridSpacing,
                                       stitch::row_thread_count(), reads);
  size_table(table, source_width, source_height, width, height);
  std::vector<std::vector<Fade>> luma_fades(static_cast<std::size_t>(height));
  std::vector<std::vector<Fade>> chroma_fades(static_cast<std::size_t>(height / 2));
  stitch::for_each_row_band(height / 2, stitch::row_thread_count(), [&](int begin, int end) {
    // One reader per band again, as its weights and held rows change with each row.
    TurnedReader reader(layout.geometry, reads);
    for (int pair = begin; pair < end; ++pair) {
      for (int row = 2 * pair; row < 2 * pair + 2; ++row)
        reader.luma_row(row, table, luma_fades[static_cast<std::size_t>(row)]);
      reader.chroma_row(pair, table, chroma_fades[static_cast<std::size_t>(pair)]);
    }
  });
  join_fades(luma_fades, table.luma_fades);
  join_fades(chroma_fades, table.chroma_fades);
  return true;
}

bool build_single_lens_table(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation, RemapTable& table) {
  return build_single_lens_table(source_width, source_height, centre_x, centre_y, radius, width,
                                 height, orientation, stitch::ViewAngles{}, table);
}

bool build_single_lens_table(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation,
                             const stitch::ViewAngles& orient, RemapTable& table) {
  // One entry per luma pixel in 1/256 pixel units. It is filled before size_table runs, so a
  // failure does not disturb the table.
  std::vector<stitch::FixedMapPoint> map(static_cast<std::size_t>(width) * height);
  // Two pixels each way are the least that work: split steps back one pixel from the last, and the
  // chroma clamp below needs at least one sample.
  if (source_width < 2 || source_height < 2 ||
      !stitch::build_single_lens_photo_map(source_width, source_height, centre_x, centre_y, radius,
                                           map.data(), width, height, orientation, orient))
    return false;
  size_table(table, source_width, source_height, width, height);
  // The last pixel itself still counts as inside: a frame 4000 wide accepts x up to 3999 * 256 =
  // 1023744.
  const int last_x = (source_width - 1) * kWeightOne;
  const int last_y = (source_height - 1) * kWeightOne;
  const auto inside = [&](stitch::FixedMapPoint p) {
    return p.x >= 0 && p.y >= 0 && p.x <= last_x && p.y <= last_y;
  };
  // A position on the last column or row reads its edge pixel with all
  // but 1/256 of the weight, so the reads stay inside the frame.
  const auto split = [](int fixed, int last_pixel, int& pixel, int& fraction) {
    // The low 8 bits are the fraction: 2624 is pixel 10 and fraction 64. For x = 1023744 in a
    // frame 4000 wide, pixel 3999 has no right neighbour, so it becomes pixel 3998 with fraction
    // 255.
    pixel = fixed >> 8;
    fraction = fixed & (kWeightOne - 1);
    if (pixel >= last_pixel) {
      pixel = last_pixel - 1;
      fraction = kMaxWeight;
    }
  };
  for (std::size_t i = 0; i < map.size(); ++i) {
    // Positions outside the frame keep the black that size_table set.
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
      // The clamp matters for odd frame sizes. In a frame 5 wide, luma pixel 4 halves to chroma
      // column 2, but the chroma plane has only columns 0 and 1, so column 1 is read.
      table.chroma_at[static_cast<std::size_t>(row) * chroma_columns + column] =
          pack(std::min((p.x >> 8) / 2, source_width / 2 - 1),
               std::min((p.y >> 8) / 2, source_height / 2 - 1));
    }
  }
  table.luma_fades = {};
  // One lens has nothing to fade, but the row starts are still filled in, so that each row has a
  // valid, empty range.
  table.luma_fades.rows.assign(static_cast<std::size_t>(height) + 1, 0);
  table.chroma_fades = {};
  table.chroma_fades.rows.assign(static_cast<std::size_t>(height / 2) + 1, 0);
  return true;
}

namespace {

// Offsets of one plane's reads: positions (kBlack: none) of an output of
// `columns` per row, for a plane of plane_width x plane_rows with rows
// `stride` apart, where a read spans `span_rows` rows of 4 bytes.
void bind_reads(const stitch::HugePageVector<std::uint32_t>& positions, int columns, int plane_width,
                int plane_rows, std::ptrdiff_t stride, int span_rows, bool in_windows,
                RemapTable::BoundReads& reads) {
  // The last byte a 4-byte read may touch: the plane's last pixel.
  const std::ptrdiff_t last = (plane_rows - 1) * stride + plane_width - 1;
  // Distance from the start of a read to its last byte, on the last row it spans.
  const std::ptrdiff_t reach = (span_rows - 1) * stride + 3;
  const std::size_t rows = positions.size() / static_cast<std::size_t>(columns);
  // -1 marks a pixel without a plain offset, either black or on the edge list.
  stitch::HugePageVector<std::int32_t> offsets(positions.size(), -1);
  std::vector<std::vector<std::uint32_t>> edges(rows);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] == RemapTable::kBlack) continue;
    const std::ptrdiff_t offset = offset_of(positions[i], stride);
    // In a plane 8 wide with 4 rows and stride 10, last is 37 and a two-row read reaches 13.
    // Column 4 of row 2 is offset 24 and ends at 37, which fits; column 5 would end at 38, so it
    // goes to the edge list with its packed position. Wide reads at the right of earlier rows stay
    // within the plane's bytes and need no such care.
    if (offset + reach > last)
      edges[i / static_cast<std::size_t>(columns)].push_back(static_cast<std::uint32_t>(i));
    else
      offsets[i] = static_cast<std::int32_t>(offset);
  }
  reads.edges.clear();
  reads.edge_at.clear();
  // Same scheme as the fade rows: row r owns the edges from edge_rows[r] up to edge_rows[r + 1].
  reads.edge_rows.assign(rows + 1, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    reads.edge_rows[row] = static_cast<std::uint32_t>(reads.edges.size());
    for (const std::uint32_t index : edges[row]) {
      reads.edges.push_back(index);
      reads.edge_at.push_back(positions[index]);
    }
  }
  reads.edge_rows[rows] = static_cast<std::uint32_t>(reads.edges.size());
  // Only one form is kept, windows or offsets, and the other is emptied. positions_of relies on
  // this: an empty offset vector tells it to rebuild from the windows.
  if (in_windows) {
    reads.windows = find_window_runs(offsets, columns, stride, last, span_rows, span_rows);
    // Swapping with a new vector gives the memory back, which clear() would not do.
    stitch::HugePageVector<std::int32_t>().swap(reads.offset);
  } else {
    reads.windows = {};
    reads.offset.swap(offsets);
  }
  // Kept because the offsets can be decoded only with the stride that made them.
  reads.stride = stride;
}

// The positions of bound reads, worked out from their offsets.
stitch::HugePageVector<std::uint32_t> positions_of(const RemapTable::BoundReads& reads) {
  const stitch::HugePageVector<std::int32_t> offsets =
      reads.offset.empty() ? offsets_of(reads.windows, reads.stride) : reads.offset;
  stitch::HugePageVector<std::uint32_t> positions(offsets.size(), RemapTable::kBlack);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::int32_t offset = offsets[i];
    if (offset >= 0)
      positions[i] = pack(static_cast<int>(offset % reads.stride), static_cast<int>(offset / reads.stride));
  }
  // Edge reads have offset -1 and were left black above, so their positions are put back from the
  // edge list.
  for (std::size_t e = 0; e < reads.edges.size(); ++e) positions[reads.edges[e]] = reads.edge_at[e];
  return positions;
}

// A plane's reads bound to stride: from its positions the first time, then
// from its offsets for the last stride.
void rebind(stitch::HugePageVector<std::uint32_t>& positions, int columns, int plane_width, int plane_rows,
            std::ptrdiff_t stride, int span_rows, bool in_windows,
            RemapTable::BoundReads& reads) {
  // Must happen before bind_reads, which overwrites the old offsets, edges and stride that the
  // positions are recovered from.
  if (positions.empty()) positions = positions_of(reads);
  bind_reads(positions, columns, plane_width, plane_rows, stride, span_rows, in_windows, reads);
  // The offsets and edges now hold the same information, so the positions are freed; being empty
  // also marks the plane as bound for the next call.
  stitch::HugePageVector<std::uint32_t>().swap(positions);
}

// Runs that miss their windows cost more than eight-lane reads do: a
// camera held on its side reads steeply through the lens images, only half
// its runs fit, and it measured faster on eight lanes.
constexpr double kLeastShareInWindows = 0.9;

// Offsets are stored as signed 32-bit values, so the whole plane has to lie within that range:
// stride 65536 with 32768 rows is 2147483648, one too many. The product is taken in ptrdiff_t.
bool fits(std::ptrdiff_t stride, int width, int rows) {
  return stride >= width && stride * rows <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

bool bind_strides(RemapTable& table, std::ptrdiff_t luma_stride, std::ptrdiff_t u_stride,
                  std::ptrdiff_t v_stride, RemapKernel kernel) {
  const int chroma_width = table.source_width / 2;
  const int chroma_rows = table.source_height / 2;
  // One set of chroma offsets serves both U and V, so their strides must agree. All checks come
  // before the first rebind, so a refusal leaves the earlier binding in place.
  if (u_stride != v_stride || !fits(luma_stride, table.source_width, table.source_height) ||
      !fits(u_stride, chroma_width, chroma_rows))
    return false;
  const bool windows = (kernel == RemapKernel::kFastest || kernel == RemapKernel::kWindows) &&
                       has_window_reads();
  // Luma reads span 2 rows because they are bilinear; chroma below spans 1.
  rebind(table.luma_at, table.width, table.source_width, table.source_height, luma_stride, 2,
         windows, table.luma_reads);
  // Only kFastest may go back to plain offsets; kWindows keeps the windows whatever their share.
  // The share is known only once the runs are found, so luma is bound first and, if need be, bound
  // again from its window runs.
  if (windows && kernel == RemapKernel::kFastest &&
      share_in_windows(table.luma_reads.windows) < kLeastShareInWindows) {
    rebind(table.luma_at, table.width, table.source_width, table.source_height, luma_stride, 2,
           false, table.luma_reads);
    table.read_in_windows = false;
  } else {
    table.read_in_windows = windows;
  }
  // Chroma follows the choice made for luma, so it has to be bound after read_in_windows is set.
  rebind(table.chroma_at, table.width / 2, chroma_width, chroma_rows, u_stride, 1,
         table.read_in_windows, table.chroma_reads);
  table.kernel = kernel;
  return true;
}

// Offsets hold only for the strides they were made with. The two chroma strides are compared with
// each other as well, since a single one is stored for both planes.
bool bound_to(const RemapTable& table, const stitch::Yuv420View& source) {
  return table.luma_reads.stride == source.y_stride &&
         table.chroma_reads.stride == source.u_stride && source.v_stride == source.u_stride;
}

std::size_t remap_table_bytes(const RemapTable& table) {
  // Counts capacity, not size, so reserved memory is included. sizeof does not evaluate vector[0],
  // so empty vectors are fine here.
  const auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
  const auto bound = [&](const RemapTable::BoundReads& reads) {
    return bytes(reads.offset) + bytes(reads.edges) + bytes(reads.edge_at) +
           bytes(reads.edge_rows) + window_runs_bytes(reads.windows);
  };
  const auto fades = [&](const RemapTable::Fades& f) {
    return bytes(f.index) + bytes(f.at) + bytes(f.weights) + bytes(f.t) + bytes(f.width) +
           bytes(f.rows);
  };
  // sizeof covers the table and its vector objects; the sums add what they hold on the heap. After
  // binding, the position vectors have been emptied and the weight of the table is in the bound
  // reads.
  return sizeof(table) + bytes(table.luma_at) + bytes(table.luma_weights) +
         bytes(table.chroma_at) + fades(table.luma_fades) + fades(table.chroma_fades) +
         bound(table.luma_reads) + bound(table.chroma_reads);
}

}  // namespace convert
