#include "stitch/dual_lens_photo_stitcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "stitch/dual_lens_photo_grids.h"
#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/parallel_rows.h"
#include "stitch/photo_map_grid.h"
#include "stitch/turned_dual_lens_reads.h"

namespace stitch {
namespace {

constexpr int kMaxGridSpacing = 1024;
constexpr std::uint8_t kBlackLuma = 0;
constexpr std::uint8_t kNeutralChroma = 128;

}  // namespace

struct DualLensPhotoStitcher {
  DualLensPhotoGeometry geometry;
  PhotoMapGrid grids[2];
  std::vector<LayoutRun> luma_runs;    // over columns side by side, over rows stacked
  std::vector<LayoutRun> chroma_runs;
  // Stacked, each lens's luma output row minus its strip row (0 for the top
  // strip). A chroma row reads its block's top luma row through it: with an
  // odd height the bottom strip's shift is odd, and whole chroma indices
  // would land a luma row above the block.
  int stacked_row_shift[2] = {0, 0};
  int threads = 1;
  GridRow rows[kMaxRowThreads][2];     // per thread, per lens
  // A turned panorama reads through these instead of the strips' grids.
  bool turned = false;
  TurnedDualLensReads turned_reads;
  std::vector<std::uint8_t> weights[kMaxRowThreads];  // per thread, one row's
  std::vector<TurnedRun> weight_runs[kMaxRowThreads];
};

namespace {

// One lens's half of the source.
struct LensPlanes {
  const std::uint8_t* y;
  const std::uint8_t* u;
  const std::uint8_t* v;
  std::ptrdiff_t y_stride;
  std::ptrdiff_t u_stride;
  std::ptrdiff_t v_stride;
};

LensPlanes lens_planes(const Yuv420View& source, int source_width, int lens) {
  const int luma_offset = lens == kLens2 ? source_width / 2 : 0;
  const int chroma_offset = lens == kLens2 ? source_width / 4 : 0;
  return {source.y + luma_offset,  source.u + chroma_offset, source.v + chroma_offset,
          source.y_stride,         source.u_stride,          source.v_stride};
}

// Pixels a lens reads in one go: small enough for the stack, long enough
// for the compiler's vector loops.
constexpr int kChunk = 64;

// One lens along one strip row: the grid row's positions, clamped to the
// lens's half, and the reads there. Work goes chunk by chunk through short
// loops over arrays (positions, then whole-pixel and fraction parts, then
// the four neighbours, then the bilinear mix), which the compiler turns
// into vector code; the arithmetic per pixel is the same as one at a time.
struct LensLine {
  const std::int32_t* cell;     // per strip column, from the grid's first column
  const float* fraction;
  const MapPoint* value;
  const MapPoint* step;
  int first_column;
  int column_scale;             // 1 for luma, 2 for chroma (block's top-left pixel)
  float last_x;
  float last_y;
  LensPlanes planes;

  // Clamped positions of strip columns first, first + 1, ... (count of them).
  void positions(int first, int count, float* xs, float* ys) const {
    for (int i = 0; i < count; ++i) {
      const int pixel = (first + i) * column_scale - first_column;
      const std::int32_t node = cell[pixel];
      const float t = fraction[pixel];
      xs[i] = value[node].x + step[node].x * t;
      ys[i] = value[node].y + step[node].y * t;
    }
    for (int i = 0; i < count; ++i) {
      // NaN lands on 0, like the exact map's clamp.
      const float x = xs[i] > 0.0f ? xs[i] : 0.0f;
      const float y = ys[i] > 0.0f ? ys[i] : 0.0f;
      xs[i] = x < last_x ? x : last_x;
      ys[i] = y < last_y ? y : last_y;
    }
  }

  // Bilinear luma, rounded, of strip columns [first, first + count).
  void luma(int first, int count, std::uint8_t* out) const {
    for (int done = 0; done < count; done += kChunk) {
      const int n = count - done < kChunk ? count - done : kChunk;
      float xs[kChunk], ys[kChunk], fx[kChunk], fy[kChunk];
      float p00[kChunk], p01[kChunk], p10[kChunk], p11[kChunk];
      std::int32_t at[kChunk];
      positions(first + done, n, xs, ys);
      for (int i = 0; i < n; ++i) {
        const int ix = static_cast<int>(xs[i]);
        const int iy = static_cast<int>(ys[i]);
        fx[i] = xs[i] - static_cast<float>(ix);
        fy[i] = ys[i] - static_cast<float>(iy);
        at[i] = iy * static_cast<std::int32_t>(planes.y_stride) + ix;
      }
      for (int i = 0; i < n; ++i) {
        const std::uint8_t* top = planes.y + at[i];
        const std::uint8_t* bottom = top + planes.y_stride;
        p00[i] = top[0];
        p01[i] = top[1];
        p10[i] = bottom[0];
        p11[i] = bottom[1];
      }
      for (int i = 0; i < n; ++i) {
        const float mixed = fy[i] * (fx[i] * p11[i] + (1.0f - fx[i]) * p10[i]) +
                            (1.0f - fy[i]) * (fx[i] * p01[i] + (1.0f - fx[i]) * p00[i]);
        out[done + i] = static_cast<std::uint8_t>(static_cast<int>(mixed + 0.5f));
      }
    }
  }

  // Nearest chroma of strip chroma columns [first, first + count), from each
  // block's top-left pixel.
  void chroma(int first, int count, std::uint8_t* u_out, std::uint8_t* v_out) const {
    for (int done = 0; done < count; done += kChunk) {
      const int n = count - done < kChunk ? count - done : kChunk;
      float xs[kChunk], ys[kChunk];
      positions(first + done, n, xs, ys);
      for (int i = 0; i < n; ++i) {
        const int column = static_cast<int>(xs[i]) / 2;
        const int row = static_cast<int>(ys[i]) / 2;
        u_out[done + i] = planes.u[row * planes.u_stride + column];
        v_out[done + i] = planes.v[row * planes.v_stride + column];
      }
    }
  }
};

// The weight of the second lens in a cross-fade: (first + step x i) / width
// at the i-th pixel (side by side it grows along the row; stacked it is the
// row's own).
struct FadeWeight {
  int first;
  int step;
  int width;
  int at(int i) const { return first + step * i; }
};

// The output of one line (a luma row, or a row of both chroma planes).
struct LumaLine {
  std::uint8_t* y;

  void read(const LensLine& line, int first, int count, int at) const {
    line.luma(first, count, y + at);
  }
  // Both lenses over `count` pixels from `at`, the i-th mixed by
  // weight_at(i) / width.
  template <typename WeightAt>
  void mix(const LensLine& from, int from_first, const LensLine& to, int to_first, int count,
           int at, WeightAt weight_at, int width) const {
    std::uint8_t other[kChunk];
    for (int done = 0; done < count; done += kChunk) {
      const int n = count - done < kChunk ? count - done : kChunk;
      std::uint8_t* mixed = y + at + done;
      from.luma(from_first + done, n, mixed);
      to.luma(to_first + done, n, other);
      for (int i = 0; i < n; ++i)
        mixed[i] = cross_fade(mixed[i], other[i], weight_at(done + i), width);
    }
  }
  void fade(const LensLine& from, int from_first, const LensLine& to, int to_first, int count,
            int at, FadeWeight weight) const {
    mix(from, from_first, to, to_first, count, at, [weight](int i) { return weight.at(i); },
        weight.width);
  }
  void black(int begin, int end) const {
    std::memset(y + begin, kBlackLuma, static_cast<std::size_t>(end - begin));
  }
  // Both lenses over `count` pixels from `at` (their own columns), each
  // mixed by its own lens-2 weight.
  void fade_each(const LensLine& from, const LensLine& to, int at, int count,
                 const std::uint8_t* weights) const {
    mix(from, at, to, at, count, at, [weights](int i) { return int{weights[i]}; },
        kTurnedFadeSteps);
  }
};

struct ChromaLine {
  std::uint8_t* u;
  std::uint8_t* v;

  void read(const LensLine& line, int first, int count, int at) const {
    line.chroma(first, count, u + at, v + at);
  }
  template <typename WeightAt>
  void mix(const LensLine& from, int from_first, const LensLine& to, int to_first, int count,
           int at, WeightAt weight_at, int width) const {
    std::uint8_t other_u[kChunk], other_v[kChunk];
    for (int done = 0; done < count; done += kChunk) {
      const int n = count - done < kChunk ? count - done : kChunk;
      std::uint8_t* mixed_u = u + at + done;
      std::uint8_t* mixed_v = v + at + done;
      from.chroma(from_first + done, n, mixed_u, mixed_v);
      to.chroma(to_first + done, n, other_u, other_v);
      for (int i = 0; i < n; ++i) {
        mixed_u[i] = cross_fade(mixed_u[i], other_u[i], weight_at(done + i), width);
        mixed_v[i] = cross_fade(mixed_v[i], other_v[i], weight_at(done + i), width);
      }
    }
  }
  void fade(const LensLine& from, int from_first, const LensLine& to, int to_first, int count,
            int at, FadeWeight weight) const {
    mix(from, from_first, to, to_first, count, at, [weight](int i) { return weight.at(i); },
        weight.width);
  }
  void black(int begin, int end) const {
    std::memset(u + begin, kNeutralChroma, static_cast<std::size_t>(end - begin));
    std::memset(v + begin, kNeutralChroma, static_cast<std::size_t>(end - begin));
  }
  void fade_each(const LensLine& from, const LensLine& to, int at, int count,
                 const std::uint8_t* weights) const {
    mix(from, at, to, at, count, at, [weights](int i) { return int{weights[i]}; },
        kTurnedFadeSteps);
  }
};

// Side by side every output column of a row reads the same strip row; the
// runs say which strip column of which lens.
template <typename Line>
void compose_side_by_side_line(const std::vector<LayoutRun>& runs, const LensLine lines[2],
                               const Line& out) {
  for (const LayoutRun& run : runs) {
    const int count = run.end - run.begin;
    if (run.lens == kNoLens)
      out.black(run.begin, run.end);
    else if (run.fade_lens == kNoLens)
      out.read(lines[run.lens], run.index, count, run.begin);
    else
      out.fade(lines[run.lens], run.index, lines[run.fade_lens], run.fade_index, count, run.begin,
               {0, 1, run.fade_width});
  }
}

// Stacked, an output row is one strip row (or two in the cross-fade, with
// one weight all along) read column for column.
template <typename Line>
void compose_stacked_line(const LayoutRun& run, int t, int columns, const LensLine lines[2],
                          const Line& out) {
  if (run.lens == kNoLens)
    out.black(0, columns);
  else if (run.fade_lens == kNoLens)
    out.read(lines[run.lens], 0, columns, 0);
  else
    out.fade(lines[run.lens], 0, lines[run.fade_lens], 0, columns, 0, {t, 0, run.fade_width});
}

bool mixed_weight(std::uint8_t weight) {
  return weight != 0 && weight != kTurnedFadeSteps && weight != kTurnedBlack;
}

// Samples [begin, end) of a turned line, all of one weight: one lens's
// reads, black, or both lenses mixed.
template <typename Line>
void compose_weight(std::uint8_t weight, int begin, int end, const std::uint8_t* weights,
                    const LensLine lines[2], const Line& out) {
  if (weight == kTurnedBlack)
    out.black(begin, end);
  else if (mixed_weight(weight))
    out.fade_each(lines[kLens1], lines[kLens2], begin, end - begin, weights + begin);
  else
    out.read(lines[weight == 0 ? kLens1 : kLens2], begin, end - begin, begin);
}

// A turned line: runs of one weight read one lens (or are black); in runs
// weighed sample by sample, stretches of cross-fades read both. Every
// output column reads the grids' column of its own number.
template <typename Line>
void compose_weighted_line(const TurnedRun* runs, int count, const std::uint8_t* weights,
                           const LensLine lines[2], const Line& out) {
  for (int k = 0; k < count; ++k) {
    const TurnedRun& run = runs[k];
    if (run.weight != kTurnedEachOwn) {
      compose_weight(run.weight, run.begin, run.end, weights, lines, out);
      continue;
    }
    for (int begin = run.begin; begin < run.end;) {
      const std::uint8_t weight = weights[begin];
      const bool mixed = mixed_weight(weight);
      int end = begin + 1;
      while (end < run.end && (mixed ? mixed_weight(weights[end]) : weights[end] == weight)) ++end;
      compose_weight(weight, begin, end, weights, lines, out);
      begin = end;
    }
  }
}

const LayoutRun& run_at(const std::vector<LayoutRun>& runs, int pixel) {
  for (const LayoutRun& run : runs)
    if (pixel < run.end) return run;
  return runs.back();
}

// Stacked, the strip row of lens that output luma row `row` reads (for a
// chroma row, its block's top luma row), within the strip.
int stacked_strip_row(const DualLensPhotoStitcher& s, int lens, int row) {
  return std::clamp(row - s.stacked_row_shift[lens], 0, s.geometry.strip_rows - 1);
}

void set_stacked_row_shifts(DualLensPhotoStitcher& s) {
  for (const LayoutRun& run : s.luma_runs) {
    if (run.lens != kNoLens) s.stacked_row_shift[run.lens] = run.begin - run.index;
    if (run.fade_lens != kNoLens) s.stacked_row_shift[run.fade_lens] = run.begin - run.fade_index;
  }
}

class FrameComposer {
 public:
  FrameComposer(DualLensPhotoStitcher& stitcher, const Yuv420View& source,
                const Yuv420Target& output)
      : s_(stitcher), g_(stitcher.geometry), output_(output) {
    for (int lens = 0; lens < 2; ++lens) planes_[lens] = lens_planes(source, g_.source_width, lens);
  }

  // Luma rows 2 p and 2 p + 1 and chroma row p for p in [begin, end); an
  // odd-height panorama's last chroma row has one luma row.
  void compose_rows(int begin, int end, int thread) {
    for (int pair = begin; pair < end; ++pair) {
      for (int row = 2 * pair; row < 2 * pair + 2 && row < g_.output_height; ++row)
        compose(row, 1, s_.luma_runs, thread, LumaLine{output_.y + row * output_.y_stride});
      compose(pair, 2, s_.chroma_runs, thread,
              ChromaLine{output_.u + pair * output_.u_stride, output_.v + pair * output_.v_stride});
    }
  }

 private:
  // One output row of a plane whose pixels are `scale` luma pixels wide.
  template <typename Line>
  void compose(int row, int scale, const std::vector<LayoutRun>& runs, int thread,
               const Line& out) {
    LensLine lines[2]{};
    if (s_.turned) {
      const TurnedPlane plane = scale == 1 ? TurnedPlane::kLuma : TurnedPlane::kChroma;
      std::uint8_t* weights = s_.weights[thread].data();
      TurnedRun* weight_runs = s_.weight_runs[thread].data();
      const int count = turned_row_runs(s_.turned_reads, plane, row, weights, weight_runs);
      // An odd-height panorama's last chroma row looks where its one luma
      // row does.
      const int luma_row = std::min(row * scale, g_.output_height - 1);
      for (int lens = 0; lens < 2; ++lens)
        lines[lens] = line(s_.turned_reads.grids[lens], lens, luma_row, scale, thread);
      compose_weighted_line(weight_runs, count, weights, lines, out);
      return;
    }
    if (g_.side_by_side()) {
      for (int lens = 0; lens < 2; ++lens)
        if (!s_.grids[lens].empty()) lines[lens] = line(lens, row * scale, scale, thread);
      compose_side_by_side_line(runs, lines, out);
      return;
    }
    const LayoutRun& run = run_at(runs, row);
    const int t = row - run.begin;
    if (run.lens != kNoLens)
      lines[run.lens] = line(run.lens, stacked_strip_row(s_, run.lens, row * scale), scale, thread);
    if (run.fade_lens != kNoLens)
      lines[run.fade_lens] =
          line(run.fade_lens, stacked_strip_row(s_, run.fade_lens, row * scale), scale, thread);
    compose_stacked_line(run, t, g_.output_width / scale, lines, out);
  }

  LensLine line(int lens, int strip_row, int scale, int thread) {
    return line(s_.grids[lens], lens, strip_row, scale, thread);
  }

  LensLine line(const PhotoMapGrid& grid, int lens, int strip_row, int scale, int thread) {
    GridRow& row = s_.rows[thread][lens];
    grid.interpolate_row(strip_row, row);
    return {grid.columns().cell.data(),
            grid.columns().fraction.data(),
            row.value.data(),
            row.step.data(),
            grid.columns().begin,
            scale,
            static_cast<float>(g_.last_x()),
            static_cast<float>(g_.last_y()),
            planes_[lens]};
  }

  DualLensPhotoStitcher& s_;
  const DualLensPhotoGeometry& g_;
  Yuv420Target output_;
  LensPlanes planes_[2]{};
};

void build_grids(DualLensPhotoStitcher& s, int spacing) {
  build_dual_lens_photo_grids(s.geometry, s.luma_runs, s.chroma_runs, spacing, s.threads,
                              s.grids);
  for (int lens = 0; lens < 2; ++lens)
    for (auto& thread_rows : s.rows) s.grids[lens].prepare_row(thread_rows[lens]);
}

// The turned reads in place of the strips' grids, and a row of weights per
// thread.
void build_turned_reads(DualLensPhotoStitcher& s, int spacing, const ViewAngles& orient) {
  build_turned_dual_lens_reads(s.geometry, s.luma_runs, s.chroma_runs, orient, spacing, s.threads,
                               s.turned_reads);
  s.turned = true;
  for (int lens = 0; lens < 2; ++lens)
    for (auto& thread_rows : s.rows) s.turned_reads.grids[lens].prepare_row(thread_rows[lens]);
  for (auto& weights : s.weights) weights.resize(static_cast<std::size_t>(s.geometry.output_width));
  for (auto& runs : s.weight_runs)
    runs.resize(static_cast<std::size_t>(turned_runs_per_row(s.turned_reads)));
}

bool make_layouts(DualLensPhotoStitcher& s) {
  if (!make_dual_lens_photo_layouts(s.geometry, s.luma_runs, s.chroma_runs)) return false;
  if (!s.geometry.side_by_side()) set_stacked_row_shifts(s);
  return true;
}

// Rows at least as long as the planes, and every offset within 32 bits (the
// luma reads compute them so, four at a time).
template <typename Planes>
bool valid_strides(const Planes& planes, int width, int height) {
  const auto fits = [](std::ptrdiff_t stride, int columns, int rows) {
    return stride >= columns && stride * rows <= std::numeric_limits<std::int32_t>::max();
  };
  const int chroma_columns = yuv420_chroma_side(width);
  const int chroma_rows = yuv420_chroma_side(height);
  return fits(planes.y_stride, width, height) &&
         fits(planes.u_stride, chroma_columns, chroma_rows) &&
         fits(planes.v_stride, chroma_columns, chroma_rows);
}

bool valid_options(const DualLensStitcherOptions& options) {
  return options.grid_spacing >= 1 && options.grid_spacing <= kMaxGridSpacing &&
         options.threads >= 0 && options.threads <= kMaxRowThreads;
}

}  // namespace

DualLensPhotoStitcher* create_dual_lens_stitcher(const DualLensCalibration* calibration,
                                                 int source_width, int source_height,
                                                 int output_width, int output_height,
                                                 PhotoOrientation orientation) {
  return create_dual_lens_stitcher(calibration, source_width, source_height, output_width,
                                   output_height, orientation, DualLensStitcherOptions{});
}

DualLensPhotoStitcher* create_dual_lens_stitcher(const DualLensCalibration* calibration,
                                                 int source_width, int source_height,
                                                 int output_width, int output_height,
                                                 PhotoOrientation orientation,
                                                 const DualLensStitcherOptions& options) {
  if (calibration == nullptr || !valid_options(options)) return nullptr;
  try {
    auto stitcher = std::make_unique<DualLensPhotoStitcher>();
    if (!prepare_dual_lens_photo_geometry(*calibration, source_width, source_height,
                                          output_width, output_height, orientation,
                                          stitcher->geometry) ||
        !make_layouts(*stitcher))
      return nullptr;
    stitcher->threads = options.threads == 0 ? row_thread_count() : options.threads;
    if (turns(options.orient))
      build_turned_reads(*stitcher, options.grid_spacing, options.orient);
    else
      build_grids(*stitcher, options.grid_spacing);
    return stitcher.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool stitch_dual_lens_planes(DualLensPhotoStitcher* stitcher, const Yuv420View& source,
                             const Yuv420Target& output) {
  if (stitcher == nullptr || source.y == nullptr || source.u == nullptr || source.v == nullptr ||
      output.y == nullptr || output.u == nullptr || output.v == nullptr)
    return false;
  const DualLensPhotoGeometry& g = stitcher->geometry;
  if (!valid_strides(source, g.source_width, g.source_height) ||
      !valid_strides(output, g.output_width, g.output_height))
    return false;
  FrameComposer composer(*stitcher, source, output);
  for_each_row_band(yuv420_chroma_side(g.output_height), stitcher->threads,
                    [&composer](int begin, int end) {
                      composer.compose_rows(begin, end, begin == 0 ? 0 : 1);
                    });
  return true;
}

bool stitch_dual_lens_rows(DualLensPhotoStitcher* stitcher, const Yuv420View& source,
                           const Yuv420Target& output, int first_row, int rows) {
  if (stitcher == nullptr || source.y == nullptr || source.u == nullptr || source.v == nullptr ||
      output.y == nullptr || output.u == nullptr || output.v == nullptr)
    return false;
  const DualLensPhotoGeometry& g = stitcher->geometry;
  if (!valid_strides(source, g.source_width, g.source_height) ||
      !valid_strides(output, g.output_width, g.output_height) || first_row < 0 || rows < 0 ||
      first_row % 2 != 0 || first_row + rows > g.output_height ||
      (rows % 2 != 0 && first_row + rows != g.output_height))
    return false;
  FrameComposer composer(*stitcher, source, output);
  composer.compose_rows(first_row / 2, yuv420_chroma_side(first_row + rows), 0);
  return true;
}

bool stitch_dual_lens_frame(DualLensPhotoStitcher* stitcher, const std::uint8_t* source,
                            std::uint8_t* output) {
  if (stitcher == nullptr || source == nullptr || output == nullptr) return false;
  const DualLensPhotoGeometry& g = stitcher->geometry;
  return stitch_dual_lens_planes(stitcher,
                                 packed_yuv420(source, g.source_width, g.source_height),
                                 packed_yuv420(output, g.output_width, g.output_height));
}

int dual_lens_source_rows_read(const DualLensPhotoStitcher* stitcher, int first_row, int rows) {
  if (stitcher == nullptr || first_row < 0 || rows <= 0) return 0;
  const DualLensPhotoGeometry& g = stitcher->geometry;
  if (first_row + rows > g.output_height) return 0;
  float lowest = 0.0f;
  const auto note = [&](int lens, int strip_row) {
    if (lens != kNoLens) lowest = std::max(lowest, stitcher->grids[lens].lowest_read(strip_row));
  };
  for (int row = first_row; row < first_row + rows; ++row) {
    if (stitcher->turned) {
      // Chroma rows read the grids' rows of their block's top luma row.
      for (int lens = 0; lens < 2; ++lens)
        lowest = std::max(lowest, turned_lowest_read(stitcher->turned_reads, lens, row));
      continue;
    }
    if (g.side_by_side()) {
      // Every output row reads the strip row of its own number (chroma rows
      // the even ones among them).
      note(kLens1, row);
      note(kLens2, row);
      continue;
    }
    const LayoutRun& luma = run_at(stitcher->luma_runs, row);
    note(luma.lens, luma.index + row - luma.begin);
    note(luma.fade_lens, luma.fade_index + row - luma.begin);
    const LayoutRun& chroma = run_at(stitcher->chroma_runs, row / 2);
    const int block_row = row - row % 2;
    if (chroma.lens != kNoLens)
      note(chroma.lens, stacked_strip_row(*stitcher, chroma.lens, block_row));
    if (chroma.fade_lens != kNoLens)
      note(chroma.fade_lens, stacked_strip_row(*stitcher, chroma.fade_lens, block_row));
  }
  // Positions are clamped to last_y; bilinear reads take the row below, and
  // two more rows cover the rounding of the grid's blends. A damaged
  // calibration can put the lowest read far beyond any int (or make it NaN),
  // so the clamp is applied before the conversion.
  const int lowest_row =
      lowest < static_cast<float>(g.last_y()) ? static_cast<int>(lowest) : g.last_y();
  const int last_row = lowest_row + 3;
  return std::min(last_row, g.source_height);
}

void destroy_dual_lens_stitcher(DualLensPhotoStitcher* stitcher) { delete stitcher; }

std::size_t dual_lens_stitcher_memory(const DualLensPhotoStitcher* stitcher) {
  if (stitcher == nullptr) return 0;
  const DualLensPhotoGeometry& g = stitcher->geometry;
  std::size_t bytes = sizeof(*stitcher) + g.profile.capacity() * sizeof(float) +
                      (g.column_sin.capacity() + g.column_cos.capacity() +
                       g.row_sin.capacity() + g.row_cos.capacity()) * sizeof(double) +
                      (stitcher->luma_runs.capacity() + stitcher->chroma_runs.capacity()) *
                          sizeof(LayoutRun);
  for (const PhotoMapGrid& grid : stitcher->grids) bytes += grid.memory_bytes() - sizeof(grid);
  bytes += turned_dual_lens_reads_bytes(stitcher->turned_reads) - sizeof(stitcher->turned_reads);
  for (const auto& weights : stitcher->weights) bytes += weights.capacity();
  for (const auto& runs : stitcher->weight_runs) bytes += runs.capacity() * sizeof(TurnedRun);
  for (const auto& thread_rows : stitcher->rows)
    for (const GridRow& row : thread_rows)
      bytes += (row.value.capacity() + row.step.capacity()) * sizeof(MapPoint);
  return bytes;
}

}  // namespace stitch
