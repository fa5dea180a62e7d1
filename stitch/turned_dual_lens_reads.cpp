#include "stitch/turned_dual_lens_reads.h"

#include <algorithm>
#include <cmath>

#include "stitch/map_math.h"
#include "stitch/parallel_rows.h"
#include "stitch/yuv_planes.h"

namespace stitch {
namespace {

constexpr double kDegree = kPi / 180.0;
// A weight's stretch is narrowed by this much (luma pixels) at each end
// before it becomes a test on directions, so that rounding near its edge
// leaves the sample to the exact evaluation.
constexpr double kStretchMargin = 0.05;
// Directions this near the vertical (squared horizontal part) have no yaw
// a test could trust.
constexpr double kSmallestHorizontal = 1e-12;
// A cross-fade arc whose run weight_at could pass over.
constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);

// std::lround of x in [0, kTurnedFadeSteps], without the library call:
// halves round up, and a sum x + 0.5 that rounded up to a whole number from
// below it is undone (n - 0.5 is exact, the comparison too).
std::uint8_t round_fade_steps(double x) {
  int rounded = static_cast<int>(x + 0.5);
  if (rounded - 0.5 > x) --rounded;
  return static_cast<std::uint8_t>(rounded);
}

// The lens-2 weight across a cross-fade run at fractional pixel p, as
// weight_at works it out.
inline std::uint8_t fade_weight(const LayoutRun& run, double p) {
  const double t = std::clamp((p - run.begin) / run.fade_width, 0.0, 1.0);
  const double lens2 = run.fade_lens == kLens2 ? t : 1.0 - t;
  return round_fade_steps(lens2 * kTurnedFadeSteps);
}

// The weight of the layout at fractional pixel p of its axis: constant in
// a lens's run, linear across a cross-fade.
std::uint8_t weight_at(const std::vector<LayoutRun>& runs, double p) {
  const LayoutRun* run = &runs.back();
  for (const LayoutRun& candidate : runs) {
    if (p < candidate.end) {
      run = &candidate;
      break;
    }
  }
  if (run->lens == kNoLens) return kTurnedBlack;
  if (run->fade_lens == kNoLens) return run->lens == kLens2 ? kTurnedFadeSteps : 0;
  const double t = std::clamp((p - run->begin) / run->fade_width, 0.0, 1.0);
  const double lens2 = run->fade_lens == kLens2 ? t : 1.0 - t;
  return static_cast<std::uint8_t>(std::lround(lens2 * kTurnedFadeSteps));
}

// The weight of a run where it holds one value, or -1 (a cross-fade).
int constant_weight(const LayoutRun& run) {
  if (run.lens == kNoLens) return kTurnedBlack;
  if (run.fade_lens != kNoLens) return -1;
  return run.lens == kLens2 ? kTurnedFadeSteps : 0;
}

// Stretches [begin, end) of the layout axis (plane pixels) of one weight,
// neighbours of one weight joined.
struct Stretch {
  double begin;
  double end;
  int weight;
};

std::vector<Stretch> constant_stretches(const std::vector<LayoutRun>& runs) {
  std::vector<Stretch> stretches;
  for (const LayoutRun& run : runs) {
    const int weight = constant_weight(run);
    if (weight < 0 || run.end <= run.begin) continue;
    if (!stretches.empty() && stretches.back().weight == weight &&
        stretches.back().end == run.begin)
      stretches.back().end = run.end;
    else
      stretches.push_back({static_cast<double>(run.begin), static_cast<double>(run.end), weight});
  }
  return stretches;
}

void add_arc(TurnedPlaneLayout& layout, int width, const Stretch& stretch) {
  const double degrees_per_pixel = 360.0 / width;
  const double first =
      (stretch.begin * layout.scale + kStretchMargin - width / 2.0) * degrees_per_pixel;
  const double last =
      (stretch.end * layout.scale - kStretchMargin - width / 2.0) * degrees_per_pixel;
  if (last <= first || last - first >= 360.0) return;
  const double mid = (first + last) / 2.0 * kDegree;
  const double half = (last - first) / 2.0 * kDegree;
  layout.arcs.push_back({std::cos(mid), std::sin(mid), std::cos(half),
                         std::cos(half) * std::cos(half),
                         static_cast<std::uint8_t>(stretch.weight)});
}

// The rounding of a direction component worked out in single precision,
// with room to spare.
constexpr double kSingleRounding = 4e-7;

// Side by side: each stretch as an arc of yaw, lens 2's two ends (which
// meet behind) as one.
void set_arcs(TurnedPlaneLayout& layout, int width) {
  // A yaw's error is about the components' rounding over |(f, r)|.
  const double margin = kStretchMargin * 2.0 * kPi / width;
  layout.least_horizontal = static_cast<float>(
      std::max(kSmallestHorizontal, (kSingleRounding / margin) * (kSingleRounding / margin)));
  std::vector<Stretch> stretches = constant_stretches(layout.runs);
  if (stretches.size() >= 2 && stretches.front().begin == 0.0 &&
      stretches.back().end == layout.columns &&
      stretches.front().weight == stretches.back().weight) {
    Stretch around = stretches.back();
    around.end = stretches.front().end + layout.columns;
    stretches.pop_back();
    stretches.erase(stretches.begin());
    add_arc(layout, width, around);
  }
  for (const Stretch& stretch : stretches) add_arc(layout, width, stretch);
  const double radians_per_pixel = 2.0 * kPi / width;
  int ended = 0;  // the furthest end of the runs before
  for (std::size_t k = 0; k < layout.runs.size(); ++k) {
    const LayoutRun& run = layout.runs[k];
    const bool first_beyond_its_begin = ended <= run.begin;
    ended = std::max(ended, run.end);
    if (run.lens == kNoLens || run.fade_lens == kNoLens || run.end <= run.begin) continue;
    const double middle = (run.begin + run.end) / 2.0 * layout.scale;
    const double mid = (middle - width / 2.0) * radians_per_pixel;
    const double half = ((run.end - run.begin) / 2.0 * layout.scale + 1.0) * radians_per_pixel;
    layout.fade_arcs.push_back({std::cos(mid), std::sin(mid), std::tan(half), middle,
                                first_beyond_its_begin ? k : kNoRun});
  }
}

// Stacked: each stretch as a band of the up component (row 0 looks up).
void set_bands(TurnedPlaneLayout& layout, int height) {
  const auto up_at = [height](double luma_row) {
    return std::sin((90.0 - luma_row * 180.0 / height) * kDegree);
  };
  for (const Stretch& stretch : constant_stretches(layout.runs)) {
    const double first = stretch.begin * layout.scale + kStretchMargin;
    const double last = stretch.end * layout.scale - kStretchMargin;
    if (last <= first) continue;
    const double highest = stretch.begin <= 0.0 ? 2.0 : up_at(first);
    const double lowest = stretch.end * layout.scale >= height ? -2.0 : up_at(last);
    layout.bands.push_back({lowest, highest, static_cast<std::uint8_t>(stretch.weight)});
  }
}

TurnedPlaneLayout plane_layout(const std::vector<LayoutRun>& runs, int scale, int columns, int rows,
                               const DualLensPhotoGeometry& g) {
  TurnedPlaneLayout layout;
  layout.runs = runs;
  layout.scale = scale;
  layout.columns = columns;
  layout.rows = rows;
  if (g.side_by_side())
    set_arcs(layout, g.output_width);
  else
    set_bands(layout, g.output_height);
  layout.column_cos.resize(static_cast<std::size_t>(columns));
  layout.column_sin.resize(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const int luma_column = std::min(c * scale, g.output_width - 1);
    const Direction d =
        panorama_direction(luma_column, g.output_height / 2.0, g.output_width, g.output_height);
    layout.column_cos[static_cast<std::size_t>(c)] = static_cast<float>(d.forward);
    layout.column_sin[static_cast<std::size_t>(c)] = static_cast<float>(d.right);
  }
  return layout;
}

// Stacked, each lens's output row minus its strip row, read off the luma
// runs.
void set_shifts(const DualLensPhotoGeometry& g, const std::vector<LayoutRun>& runs,
                TurnedDualLensReads& reads) {
  if (g.side_by_side()) return;
  for (const LayoutRun& run : runs) {
    if (run.lens != kNoLens) reads.row_shift[run.lens] = run.begin - run.index;
    if (run.fade_lens != kNoLens) reads.row_shift[run.fade_lens] = run.begin - run.fade_index;
  }
}

void set_axes(const DualLensPhotoGeometry& g, int spacing, TurnedDualLensReads& reads) {
  if (g.side_by_side()) {
    reads.axis[kLens1] = {1.0, 0.0, 0.0};
    reads.axis[kLens2] = {-1.0, 0.0, 0.0};
  } else {
    const double lens1_up = g.orientation == PhotoOrientation::kDegrees270 ? 1.0 : -1.0;
    reads.axis[kLens1] = {0.0, 0.0, lens1_up};
    reads.axis[kLens2] = {0.0, 0.0, -lens1_up};
  }
  // A strip reads at most half the field of view from its axis (side by
  // side at least a quarter turn, at its rows' ends); a grid cell spans at
  // most two spacings of output pixels in angle.
  const double cell = 2.0 * spacing * 360.0 / g.output_width;
  const double reach = std::max(g.field_of_view / 2.0, 90.0) + cell + 1.0;
  reads.cos_reach = reach >= 180.0 ? -2.0 : std::cos(reach * kDegree);
}

void set_directions(TurnedDualLensReads& reads) {
  reads.column_cos.resize(static_cast<std::size_t>(reads.width));
  reads.column_sin.resize(static_cast<std::size_t>(reads.width));
  for (int c = 0; c < reads.width; ++c) {
    const Direction d = panorama_direction(c, reads.height / 2.0, reads.width, reads.height);
    reads.column_cos[static_cast<std::size_t>(c)] = d.forward;
    reads.column_sin[static_cast<std::size_t>(c)] = d.right;
  }
  reads.row_cos.resize(static_cast<std::size_t>(reads.height));
  reads.row_sin.resize(static_cast<std::size_t>(reads.height));
  for (int r = 0; r < reads.height; ++r) {
    const Direction d = panorama_direction(reads.width / 2.0, r, reads.width, reads.height);
    reads.row_cos[static_cast<std::size_t>(r)] = d.forward;
    reads.row_sin[static_cast<std::size_t>(r)] = d.up;
  }
}

// The unturned panorama's direction that output luma point (row, column)
// shows.
Direction unturned_direction(const TurnedDualLensReads& reads, double row, double column) {
  return reads.rotation * panorama_direction(column, row, reads.width, reads.height);
}

double dot(const Direction& a, const Direction& b) {
  return a.forward * b.forward + a.right * b.right + a.up * b.up;
}

// Samples a row works on at once: arrays small enough for the stack, long
// enough for the compiler's vector loops.
constexpr int kChunk = 64;
// A sample no stretch's test claimed, for the exact evaluation.
constexpr std::uint8_t kUnclaimed = kTurnedEachOwn;

// The unturned direction of the output pixels of one luma row: d =
// rotation (cp cos yaw, cp sin yaw, sp), per component a cos yaw + b sin
// yaw + c.
struct RowDirections {
  double a[3];
  double b[3];
  double c[3];
  const double* column_cos;
  const double* column_sin;
  double component(int i, int luma_column) const {
    const auto at = static_cast<std::size_t>(luma_column);
    return a[i] * column_cos[at] + b[i] * column_sin[at] + c[i];
  }
};

RowDirections row_directions(const TurnedDualLensReads& reads, int luma_row) {
  const double cp = reads.row_cos[static_cast<std::size_t>(luma_row)];
  const double sp = reads.row_sin[static_cast<std::size_t>(luma_row)];
  RowDirections row{};
  for (int i = 0; i < 3; ++i) {
    row.a[i] = reads.rotation.m[i][0] * cp;
    row.b[i] = reads.rotation.m[i][1] * cp;
    row.c[i] = reads.rotation.m[i][2] * sp;
  }
  row.column_cos = reads.column_cos.data();
  row.column_sin = reads.column_sin.data();
  return row;
}

// weight_at(layout.runs, p) for p found through a cross-fade arc: mostly
// inside the fade's own run, which is then weight_at's first run ending
// beyond p.
inline std::uint8_t weight_in_fade(const TurnedPlaneLayout& layout,
                                   const TurnedPlaneLayout::FadeArc& fade, double p) {
  if (fade.run != kNoRun) {
    const LayoutRun& run = layout.runs[fade.run];
    if (p >= run.begin && p < run.end) return fade_weight(run, p);
  }
  return weight_at(layout.runs, p);
}

// The weight of the unturned layout at a direction: at its yaw side by
// side (in [0, 360) degrees from the back, as panorama_point measures it),
// at its pitch stacked. by_fade_runs = false searches the runs for a
// cross-fade's weight rather than taking its arc's run (to check that).
std::uint8_t weight_of_direction(const TurnedDualLensReads& reads, const TurnedPlaneLayout& layout,
                                 double f, double r, double up, bool by_fade_runs = true) {
  double along = 0.0;
  if (reads.side_by_side) {
    // Within a cross-fade the yaw from its middle is small: its arc tangent
    // as a series (to double precision), far cheaper than atan2.
    for (const TurnedPlaneLayout::FadeArc& fade : layout.fade_arcs) {
      const double mid = f * fade.cos_mid + r * fade.sin_mid;
      const double across = r * fade.cos_mid - f * fade.sin_mid;
      if (!(mid > 0.0) || std::fabs(across) > fade.tan_half * mid) continue;
      const double x = across / mid;
      const double x2 = x * x;
      const double angle =
          x * (1.0 - x2 * (1.0 / 3 - x2 * (1.0 / 5 - x2 * (1.0 / 7 - x2 * (1.0 / 9 - x2 / 11)))));
      double column = fade.middle_column + angle * reads.width / (2.0 * kPi);
      if (column >= reads.width) column -= reads.width;
      if (column < 0.0) column += reads.width;
      const double p = column / layout.scale;
      return by_fade_runs ? weight_in_fade(layout, fade, p) : weight_at(layout.runs, p);
    }
    double column = reads.width / 2.0 + std::atan2(r, f) / kDegree * reads.width / 360.0;
    if (column >= reads.width) column -= reads.width;
    if (column < 0.0) column += reads.width;
    along = column;
  } else {
    along = (90.0 - std::asin(std::clamp(up, -1.0, 1.0)) / kDegree) * reads.height / 180.0;
  }
  return weight_at(layout.runs, along / layout.scale);
}

// Side by side: the arcs' claims on n samples of horizontal parts (f, r),
// in single precision (the stretches' margins are far wider than its
// rounding). At most one arc claims a sample: the stretches are disjoint.
void claim_by_arcs(const TurnedPlaneLayout& layout, const float* f, const float* r, int n,
                   std::uint8_t* weights) {
  float horizontal[kChunk];
  std::int32_t claimed[kChunk];
  for (int i = 0; i < n; ++i) {
    horizontal[i] = f[i] * f[i] + r[i] * r[i];
    claimed[i] = kUnclaimed;
  }
  const float kSmallest = layout.least_horizontal;
  for (const TurnedPlaneLayout::Arc& arc : layout.arcs) {
    const float cos_mid = static_cast<float>(arc.cos_mid);
    const float sin_mid = static_cast<float>(arc.sin_mid);
    const float cos2_half = static_cast<float>(arc.cos2_half);
    const std::int32_t claim = arc.weight - kUnclaimed;
    // Near the vertical no yaw can be trusted.
    if (arc.cos_half >= 0.0) {
      for (int i = 0; i < n; ++i) {
        const float along = f[i] * cos_mid + r[i] * sin_mid;
        const bool inside = (along >= 0.0f) & (along * along >= cos2_half * horizontal[i]) &
                            (horizontal[i] >= kSmallest);
        claimed[i] += inside ? claim : 0;
      }
    } else {
      for (int i = 0; i < n; ++i) {
        const float along = f[i] * cos_mid + r[i] * sin_mid;
        const bool inside = ((along >= 0.0f) | (along * along <= cos2_half * horizontal[i])) &
                            (horizontal[i] >= kSmallest);
        claimed[i] += inside ? claim : 0;
      }
    }
  }
  for (int i = 0; i < n; ++i) weights[i] = static_cast<std::uint8_t>(claimed[i]);
}

// Stacked: the bands' claims on n samples of up components.
void claim_by_bands(const TurnedPlaneLayout& layout, const float* up, int n,
                    std::uint8_t* weights) {
  std::int32_t claimed[kChunk];
  for (int i = 0; i < n; ++i) claimed[i] = kUnclaimed;
  for (const TurnedPlaneLayout::Band& band : layout.bands) {
    const float lowest = static_cast<float>(band.lowest);
    const float highest = static_cast<float>(band.highest);
    const std::int32_t claim = band.weight - kUnclaimed;
    for (int i = 0; i < n; ++i) {
      const bool inside = (up[i] >= lowest) & (up[i] <= highest);
      claimed[i] += inside ? claim : 0;
    }
  }
  for (int i = 0; i < n; ++i) weights[i] = static_cast<std::uint8_t>(claimed[i]);
}

// The output pixels around where the unturned panorama's poles land: the
// map holds its sines off zero there, which bends it, so the grid gets
// nodes on and beside them.
void pole_bends(const TurnedDualLensReads& reads, std::vector<int>& rows,
                std::vector<int>& columns) {
  const Rotation back = transposed(reads.rotation);
  for (const double up : {1.0, -1.0}) {
    const PanoramaPoint pole =
        panorama_point(back * Direction{0.0, 0.0, up}, reads.width, reads.height);
    for (const double row : {std::floor(pole.row), std::ceil(pole.row)})
      rows.push_back(std::clamp(static_cast<int>(row), 0, reads.height - 1));
    for (const double column : {std::floor(pole.column), std::ceil(pole.column)})
      columns.push_back(static_cast<int>(column) % reads.width);
  }
}

// The exact position of lens at a point (u, v) of the unturned panorama:
// the map's formula at the lens's strip point there.
// Side by side from the direction itself (the strip angles are its yaw
// and pitch), stacked from its point.
LensImagePosition position_at_point(const DualLensPhotoGeometry& g,
                                    const TurnedDualLensReads& reads, int lens, const Direction& d,
                                    const PanoramaPoint& point) {
  if (g.side_by_side()) return dual_lens_photo_position_towards(g, lens, d.forward, d.right, d.up);
  return dual_lens_photo_position_at(g, lens, point.row - reads.row_shift[lens], point.column);
}

// Rotation * Direction where the compiler can inline it (the same sums in
// the same order, so the same bits).
inline Direction turned(const Rotation& r, const Direction& d) {
  return {r.m[0][0] * d.forward + r.m[0][1] * d.right + r.m[0][2] * d.up,
          r.m[1][0] * d.forward + r.m[1][1] * d.right + r.m[1][2] * d.up,
          r.m[2][0] * d.forward + r.m[2][1] * d.right + r.m[2][2] * d.up};
}

// What both lenses' grids need of each node, worked out once: the unturned
// panorama's point it shows, and whether each lens may be read near it.
class NodeDirections {
 public:
  struct Node {
    PanoramaPoint point{0.0, 0.0};
    Direction direction;
    bool within_reach[2];
  };

  NodeDirections(const TurnedDualLensReads& reads, const PhotoMapGrid::Span& span, int threads) {
    // The same nodes as the grids' (PhotoMapGrid::build sets its axes so).
    GridAxis rows, columns;
    rows.set(span.row_begin, span.row_end, span.spacing, span.row_bends);
    columns.set(span.column_begin, span.column_end, span.spacing, span.column_bends);
    row_node_.assign(static_cast<std::size_t>(span.row_end), 0);
    column_node_.assign(static_cast<std::size_t>(span.column_end), 0);
    for (int i = 0; i < rows.node_count(); ++i)
      row_node_[static_cast<std::size_t>(rows.nodes[static_cast<std::size_t>(i)])] = i;
    for (int j = 0; j < columns.node_count(); ++j)
      column_node_[static_cast<std::size_t>(columns.nodes[static_cast<std::size_t>(j)])] = j;
    node_columns_ = columns.node_count();
    nodes_.resize(static_cast<std::size_t>(rows.node_count()) * node_columns_);
    for_each_row_band(rows.node_count(), threads, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        for (int j = 0; j < node_columns_; ++j) {
          // From the separable tables: the same products as
          // panorama_direction's, without its trigonometry.
          const auto row = static_cast<std::size_t>(rows.nodes[static_cast<std::size_t>(i)]);
          const auto column = static_cast<std::size_t>(columns.nodes[static_cast<std::size_t>(j)]);
          const Direction d =
              turned(reads.rotation, Direction{reads.row_cos[row] * reads.column_cos[column],
                                               reads.row_cos[row] * reads.column_sin[column],
                                               reads.row_sin[row]});
          Node& node = nodes_[static_cast<std::size_t>(i) * node_columns_ + j];
          // Side by side the positions need the direction alone.
          if (!reads.side_by_side) node.point = panorama_point(d, reads.width, reads.height);
          node.direction = d;
          for (int lens = 0; lens < 2; ++lens)
            node.within_reach[lens] = dot(d, reads.axis[lens]) >= reads.cos_reach;
        }
      }
    });
  }

  int node_rows() const { return static_cast<int>(nodes_.size()) / node_columns_; }
  int node_columns() const { return node_columns_; }
  const Node& node(int i, int j) const {
    return nodes_[static_cast<std::size_t>(i) * node_columns_ + j];
  }
  int row_node(int row) const { return row_node_[static_cast<std::size_t>(row)]; }
  int column_node(int column) const { return column_node_[static_cast<std::size_t>(column)]; }
  const Node& at(int row, int column) const {
    return nodes_[static_cast<std::size_t>(row_node_[static_cast<std::size_t>(row)]) *
                      node_columns_ +
                  column_node_[static_cast<std::size_t>(column)]];
  }

 private:
  std::vector<int> row_node_;  // per pixel row: its node row (for node rows)
  std::vector<int> column_node_;
  int node_columns_ = 0;
  std::vector<Node> nodes_;
};

// How deep directions lie inside a stretch of one weight: side by side an
// arc of yaw under half a turn, as the sine of the angle to the nearer of
// its two meridian planes; stacked a band of pitch, as the angle to its
// nearer edge. Negative outside, and never more than the true depth.
struct StretchDepth {
  // Side by side: the inward normals (forward, right) of the edge planes.
  double first[2];
  double last[2];
  // Stacked: the band's pitches.
  double lowest;
  double highest;
  std::uint8_t weight;
};

std::vector<StretchDepth> stretch_depths(const TurnedPlaneLayout& layout) {
  std::vector<StretchDepth> depths;
  for (const TurnedPlaneLayout::Arc& arc : layout.arcs) {
    if (arc.cos_half <= 0.0) continue;
    // The edges lie at the middle yaw minus and plus the half width.
    const double sin_half = std::sqrt(std::max(0.0, 1.0 - arc.cos2_half));
    const double cos_first = arc.cos_mid * arc.cos_half + arc.sin_mid * sin_half;
    const double sin_first = arc.sin_mid * arc.cos_half - arc.cos_mid * sin_half;
    const double cos_last = arc.cos_mid * arc.cos_half - arc.sin_mid * sin_half;
    const double sin_last = arc.sin_mid * arc.cos_half + arc.cos_mid * sin_half;
    depths.push_back({{-sin_first, cos_first}, {sin_last, -cos_last}, 0.0, 0.0, arc.weight});
  }
  for (const TurnedPlaneLayout::Band& band : layout.bands)
    depths.push_back({{0.0, 0.0},
                      {0.0, 0.0},
                      band.lowest <= -1.0 ? -kPi : std::asin(band.lowest),
                      band.highest >= 1.0 ? kPi : std::asin(band.highest),
                      band.weight});
  return depths;
}

// Each cell row's runs of whole cells, once for all its sample rows.
void set_cell_runs(int node_rows, TurnedPlaneLayout& layout) {
  layout.cell_runs.clear();
  layout.cell_run_begin.assign(static_cast<std::size_t>(node_rows) + 1, 0);
  const std::int32_t* cell_begin = layout.cell_begin.data();
  for (int i = 0; i < node_rows; ++i) {
    const std::uint8_t* cells =
        layout.cell_weights.data() + static_cast<std::size_t>(i) * layout.cell_columns;
    for (int j = 0; j < layout.cell_columns;) {
      const std::uint8_t weight = cells[j];
      int next = j + 1;
      while (next < layout.cell_columns && cells[next] == weight) ++next;
      const int begin = cell_begin[j];
      const int end = cell_begin[next];
      if (end > begin) layout.cell_runs.push_back({begin, end, weight});
      j = next;
    }
    layout.cell_run_begin[static_cast<std::size_t>(i) + 1] =
        static_cast<std::int32_t>(layout.cell_runs.size());
  }
}

// The cells of one plane whose samples all share one weight. A sample lies
// within `reach` (radians) of each corner of its cell.
void set_cell_weights(const TurnedDualLensReads& reads, const NodeDirections& nodes,
                      const GridAxis& columns, double reach, int threads,
                      TurnedPlaneLayout& layout) {
  const int node_rows = nodes.node_rows();
  const int node_columns = nodes.node_columns();
  // Per node: the stretch it lies deep enough in (index), or -1.
  const std::vector<StretchDepth> depths = stretch_depths(layout);
  std::vector<std::int32_t> deep(static_cast<std::size_t>(node_rows) * node_columns, -1);
  const double least_sine = std::sin(reach);
  for_each_row_band(node_rows, threads, [&](int first_row, int end_row) {
    for (int i = first_row; i < end_row; ++i) {
      for (int j = 0; j < node_columns; ++j) {
        const Direction& d = nodes.node(i, j).direction;
        const double pitch = reads.side_by_side ? 0.0 : std::asin(std::clamp(d.up, -1.0, 1.0));
        std::int32_t& found = deep[static_cast<std::size_t>(i) * node_columns + j];
        for (std::size_t k = 0; k < depths.size() && found < 0; ++k) {
          const StretchDepth& depth = depths[k];
          const bool inside =
              reads.side_by_side
                  ? std::min(d.forward * depth.first[0] + d.right * depth.first[1],
                             d.forward * depth.last[0] + d.right * depth.last[1]) >= least_sine
                  : std::min(pitch - depth.lowest, depth.highest - pitch) >= reach;
          if (inside) found = static_cast<std::int32_t>(k);
        }
      }
    }
  });
  layout.cell_columns = node_columns;
  layout.cell_weights.assign(static_cast<std::size_t>(node_rows) * node_columns, kUnclaimed);
  for (int i = 0; i < node_rows; ++i) {
    const int below = std::min(i + 1, node_rows - 1);
    for (int j = 0; j < node_columns; ++j) {
      const int right = std::min(j + 1, node_columns - 1);
      const std::int32_t k = deep[static_cast<std::size_t>(i) * node_columns + j];
      if (k < 0 || deep[static_cast<std::size_t>(i) * node_columns + right] != k ||
          deep[static_cast<std::size_t>(below) * node_columns + j] != k ||
          deep[static_cast<std::size_t>(below) * node_columns + right] != k)
        continue;
      layout.cell_weights[static_cast<std::size_t>(i) * node_columns + j] =
          depths[static_cast<std::size_t>(k)].weight;
    }
  }
  layout.column_cell.resize(static_cast<std::size_t>(layout.columns));
  for (int c = 0; c < layout.columns; ++c) {
    const int luma_column = std::min(c * layout.scale, reads.width - 1);
    layout.column_cell[static_cast<std::size_t>(c)] =
        columns.cell[static_cast<std::size_t>(luma_column - columns.begin)];
  }
  layout.cell_begin.assign(static_cast<std::size_t>(node_columns) + 1, layout.columns);
  for (int c = layout.columns - 1; c >= 0; --c)
    layout.cell_begin[static_cast<std::size_t>(layout.column_cell[static_cast<std::size_t>(c)])] =
        c;
  for (int j = node_columns - 1; j >= 0; --j)
    layout.cell_begin[static_cast<std::size_t>(j)] =
        std::min(layout.cell_begin[static_cast<std::size_t>(j)],
                 layout.cell_begin[static_cast<std::size_t>(j) + 1]);
  set_cell_runs(node_rows, layout);
}

// The lenses a cell's samples read, in either plane: bit 1 << lens.
std::vector<std::uint8_t> cell_lenses(const TurnedDualLensReads& reads, int cells) {
  std::vector<std::uint8_t> lenses(static_cast<std::size_t>(cells), 0);
  for (const TurnedPlaneLayout& plane : reads.planes) {
    for (std::size_t k = 0; k < lenses.size(); ++k) {
      const std::uint8_t weight = plane.cell_weights[k];
      if (weight == kUnclaimed || weight == 0) lenses[k] |= 1 << kLens1;
      if (weight == kUnclaimed || weight == kTurnedFadeSteps) lenses[k] |= 1 << kLens2;
    }
  }
  return lenses;
}

// Per node, bit 1 << lens: whether the lens is read in a cell the node is a
// corner of, and may be read near it — the nodes whose positions
// interpolation can blend into a read.
std::vector<std::uint8_t> read_nodes(const TurnedDualLensReads& reads, const NodeDirections& nodes,
                                     int threads) {
  const int node_rows = nodes.node_rows();
  const int node_columns = nodes.node_columns();
  const std::vector<std::uint8_t> lenses =
      cell_lenses(reads, node_rows * node_columns);
  const auto at = [node_columns](int i, int j) {
    return static_cast<std::size_t>(i) * node_columns + j;
  };
  std::vector<std::uint8_t> read(static_cast<std::size_t>(node_rows) * node_columns, 0);
  for_each_row_band(node_rows, threads, [&](int first_row, int end_row) {
    for (int i = first_row; i < end_row; ++i) {
      const int above = std::max(i - 1, 0);
      for (int j = 0; j < node_columns; ++j) {
        const int left = std::max(j - 1, 0);
        const int around =
            lenses[at(above, left)] | lenses[at(above, j)] | lenses[at(i, left)] | lenses[at(i, j)];
        const NodeDirections::Node& node = nodes.node(i, j);
        read[at(i, j)] = static_cast<std::uint8_t>(
            (node.within_reach[kLens1] ? around & (1 << kLens1) : 0) |
            (node.within_reach[kLens2] ? around & (1 << kLens2) : 0));
      }
    }
  });
  return read;
}

}  // namespace

void build_turned_dual_lens_reads(const DualLensPhotoGeometry& g,
                                  const std::vector<LayoutRun>& luma_runs,
                                  const std::vector<LayoutRun>& chroma_runs,
                                  const ViewAngles& orient, int spacing, int threads,
                                  TurnedDualLensReads& reads) {
  reads = TurnedDualLensReads{};
  reads.width = g.output_width;
  reads.height = g.output_height;
  reads.side_by_side = g.side_by_side();
  reads.rotation = view_rotation(orient);
  reads.planes[static_cast<int>(TurnedPlane::kLuma)] =
      plane_layout(luma_runs, 1, g.output_width, g.output_height, g);
  reads.planes[static_cast<int>(TurnedPlane::kChroma)] = plane_layout(
      chroma_runs, 2, yuv420_chroma_side(g.output_width), yuv420_chroma_side(g.output_height), g);
  set_shifts(g, luma_runs, reads);
  set_axes(g, spacing, reads);
  set_directions(reads);
  std::vector<int> row_bends;
  std::vector<int> column_bends;
  pole_bends(reads, row_bends, column_bends);
  const PhotoMapGrid::Span span{0,       g.output_height, 0,           g.output_width,
                                spacing, row_bends,       column_bends};
  const NodeDirections nodes(reads, span, threads);
  {
    GridAxis columns;
    columns.set(span.column_begin, span.column_end, span.spacing, span.column_bends);
    // Rows and columns of a cell span at most `spacing` pixels, each of at
    // most 180 / height degrees; the margin covers the single-precision
    // tests' rounding.
    const double reach =
        std::sqrt(2.0) * spacing * kPi / g.output_height + kStretchMargin * kPi / g.output_height;
    for (TurnedPlaneLayout& plane : reads.planes)
      set_cell_weights(reads, nodes, columns, reach, threads, plane);
  }
  const std::vector<std::uint8_t> read = read_nodes(reads, nodes, threads);
  for (int lens = 0; lens < 2; ++lens) {
    std::vector<float>& lowest = reads.node_row_lowest[lens];
    lowest.assign(static_cast<std::size_t>(g.output_height), 0.0f);
    // Nodes never blended into a read of the lens hold its centre instead
    // of the map's costly formula. Node rows are spread over threads whole,
    // so each row's entry has one writer.
    const int bit = 1 << lens;
    const LensImagePosition centre{static_cast<double>(g.lenses[lens].map_centre_x),
                                   static_cast<double>(g.lenses[lens].map_centre_y)};
    const auto position = [&](int row, int column) {
      const int i = nodes.row_node(row);
      const int j = nodes.column_node(column);
      if ((read[static_cast<std::size_t>(i) * nodes.node_columns() + j] & bit) == 0) return centre;
      const NodeDirections::Node& node = nodes.node(i, j);
      const LensImagePosition p = position_at_point(g, reads, lens, node.direction, node.point);
      const float y = static_cast<float>(p.y);
      float& row_lowest = lowest[static_cast<std::size_t>(row)];
      if (y > row_lowest) row_lowest = y;
      return p;
    };
    reads.grids[lens].build(span, threads, position);
  }
}

LensImagePosition turned_dual_lens_position(const DualLensPhotoGeometry& g,
                                            const TurnedDualLensReads& reads, int lens, double row,
                                            double column) {
  const Direction d = unturned_direction(reads, row, column);
  const PanoramaPoint point =
      g.side_by_side() ? PanoramaPoint{0.0, 0.0} : panorama_point(d, reads.width, reads.height);
  return position_at_point(g, reads, lens, d, point);
}

std::uint8_t turned_weight_exactly(const TurnedDualLensReads& reads, TurnedPlane plane, int row,
                                   int column) {
  const TurnedPlaneLayout& layout = reads.planes[static_cast<int>(plane)];
  const RowDirections directions =
      row_directions(reads, std::min(row * layout.scale, reads.height - 1));
  const int luma_column = std::min(column * layout.scale, reads.width - 1);
  return weight_of_direction(reads, layout, directions.component(0, luma_column),
                             directions.component(1, luma_column),
                             directions.component(2, luma_column), false);
}

namespace {

// Weighs samples [begin, end) of a row one by one.
void weigh_each(const TurnedDualLensReads& reads, const TurnedPlaneLayout& layout,
                const RowDirections& directions, int begin, int end, std::uint8_t* weights) {
  // Side by side the forward and right components, stacked the up one.
  const int first = reads.side_by_side ? 0 : 2;
  const float a0 = static_cast<float>(directions.a[first]);
  const float b0 = static_cast<float>(directions.b[first]);
  const float c0 = static_cast<float>(directions.c[first]);
  const float a1 = static_cast<float>(directions.a[1]);
  const float b1 = static_cast<float>(directions.b[1]);
  const float c1 = static_cast<float>(directions.c[1]);
  const float* column_cos = layout.column_cos.data();
  const float* column_sin = layout.column_sin.data();
  const int last_column = reads.width - 1;
  for (int done = begin; done < end; done += kChunk) {
    const int n = std::min(kChunk, end - done);
    float one[kChunk], other[kChunk];
    for (int i = 0; i < n; ++i) {
      one[i] = a0 * column_cos[done + i] + b0 * column_sin[done + i] + c0;
      other[i] = a1 * column_cos[done + i] + b1 * column_sin[done + i] + c1;
    }
    std::uint8_t* out = weights + done;
    if (reads.side_by_side)
      claim_by_arcs(layout, one, other, n, out);
    else
      claim_by_bands(layout, one, n, out);
    for (int i = 0; i < n; ++i) {
      if (out[i] != kUnclaimed) continue;
      const int luma_column = std::min((done + i) * layout.scale, last_column);
      out[i] = weight_of_direction(reads, layout, directions.component(0, luma_column),
                                   directions.component(1, luma_column),
                                   directions.component(2, luma_column));
    }
  }
}

}  // namespace

int turned_runs_per_row(const TurnedDualLensReads& reads) {
  return std::max(reads.planes[0].cell_columns, reads.planes[1].cell_columns) + 1;
}

int turned_row_runs(const TurnedDualLensReads& reads, TurnedPlane plane, int row,
                    std::uint8_t* weights, TurnedRun* runs) {
  const TurnedPlaneLayout& layout = reads.planes[static_cast<int>(plane)];
  const int luma_row = std::min(row * layout.scale, reads.height - 1);
  const RowDirections directions = row_directions(reads, luma_row);
  const GridAxis& grid_rows = reads.grids[kLens1].rows();
  const auto cell_row =
      static_cast<std::size_t>(grid_rows.cell[static_cast<std::size_t>(luma_row)]);
  // Whole cells at once; samples one by one only in the others.
  const std::int32_t first = layout.cell_run_begin[cell_row];
  const int count = layout.cell_run_begin[cell_row + 1] - first;
  const TurnedRun* cell_runs = layout.cell_runs.data() + first;
  for (int k = 0; k < count; ++k) {
    const TurnedRun& run = cell_runs[k];
    if (run.weight == kUnclaimed)
      weigh_each(reads, layout, directions, run.begin, run.end, weights);
    runs[k] = run;
  }
  return count;
}

void turned_row_weights(const TurnedDualLensReads& reads, TurnedPlane plane, int row,
                        std::uint8_t* weights) {
  std::vector<TurnedRun> runs(static_cast<std::size_t>(turned_runs_per_row(reads)));
  const int count = turned_row_runs(reads, plane, row, weights, runs.data());
  for (int k = 0; k < count; ++k) {
    const TurnedRun& run = runs[static_cast<std::size_t>(k)];
    if (run.weight != kTurnedEachOwn) std::fill(weights + run.begin, weights + run.end, run.weight);
  }
}

float turned_lowest_read(const TurnedDualLensReads& reads, int lens, int row) {
  const PhotoMapGrid& grid = reads.grids[lens];
  if (grid.empty() || !grid.rows().contains(row)) return 0.0f;
  const GridAxis& rows = grid.rows();
  const auto node = static_cast<std::size_t>(rows.cell[static_cast<std::size_t>(row - rows.begin)]);
  const std::size_t next = std::min(node + 1, rows.nodes.size() - 1);
  const std::vector<float>& lowest = reads.node_row_lowest[lens];
  return std::max(lowest[static_cast<std::size_t>(rows.nodes[node])],
                  lowest[static_cast<std::size_t>(rows.nodes[next])]);
}

std::size_t turned_dual_lens_reads_bytes(const TurnedDualLensReads& reads) {
  std::size_t bytes = sizeof(reads);
  for (const TurnedPlaneLayout& plane : reads.planes)
    bytes += plane.runs.capacity() * sizeof(LayoutRun) +
             plane.arcs.capacity() * sizeof(TurnedPlaneLayout::Arc) +
             plane.bands.capacity() * sizeof(TurnedPlaneLayout::Band) +
             plane.cell_runs.capacity() * sizeof(TurnedRun) +
             plane.cell_run_begin.capacity() * sizeof(std::int32_t);
  for (int lens = 0; lens < 2; ++lens)
    bytes += reads.grids[lens].memory_bytes() - sizeof(reads.grids[lens]) +
             reads.node_row_lowest[lens].capacity() * sizeof(float);
  bytes += (reads.column_cos.capacity() + reads.column_sin.capacity() + reads.row_cos.capacity() +
            reads.row_sin.capacity()) *
           sizeof(double);
  return bytes;
}

}  // namespace stitch
