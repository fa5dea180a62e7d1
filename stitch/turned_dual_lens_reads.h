#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stitch/dual_lens_photo_grids.h"
#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/photo_map_grid.h"
#include "stitch/view_rotation.h"

// How a turned dual-lens panorama reads its two lenses, in the one remap
// from the fisheye source. The output pixel (c, r) looks in direction
// e = panorama_direction(c, r) and shows what the unturned panorama (the
// same geometry, orientation included) shows in direction d = V e, V the
// turn's view rotation: each lens's exact map formula at the strip point
// that looks along d (side by side from d's yaw and pitch, stacked from its
// fractional panorama point), and the lens-2 weight of the unturned
// layout's cross-fade at d's fractional panorama point. Positions lie on a
// coarse grid over the output (exact at its nodes, bilinear between), since
// a lens's position is smooth in the direction. Weights are whole grid
// cells' where a cell lies deep inside a stretch of one weight, elsewhere
// each sample's: a cheap test of d where one lens alone (or none) is read,
// and exact where a cross-fade or a strip's edge passes. Chroma samples
// look where their block's top-left luma pixel looks and take the chroma
// layout's weights.
namespace stitch {

// The lens-2 weight of a sample, in steps of 1 / kTurnedFadeSteps: 0 reads
// lens 1 alone, kTurnedFadeSteps lens 2 alone, between both (cross_fade
// from lens 1 to lens 2). 240 divides the blend limits 48 and 24, so that
// a whole fade step of the unturned layout is a whole number of these.
inline constexpr int kTurnedFadeSteps = 240;
// Where neither lens sees.
inline constexpr std::uint8_t kTurnedBlack = 255;
static_assert(kLumaBlendLimit <= kTurnedFadeSteps && kTurnedFadeSteps % kLumaBlendLimit == 0 &&
              kTurnedFadeSteps % kChromaBlendLimit == 0 && kTurnedFadeSteps < kTurnedBlack);

enum class TurnedPlane { kLuma = 0, kChroma = 1 };

// Samples [begin, end) of a row: all of one weight, or (kTurnedEachOwn)
// each with its own.
struct TurnedRun {
  int begin;
  int end;
  std::uint8_t weight;
};
inline constexpr std::uint8_t kTurnedEachOwn = 254;

// One plane's layout as the turned reads use it: the unturned runs, and the
// stretches of the layout axis (columns side by side, rows stacked) where
// the weight is one value throughout, as tests on a direction.
struct TurnedPlaneLayout {
  std::vector<LayoutRun> runs;  // in the plane's own pixels
  int scale = 1;                // luma pixels a sample of the plane spans
  int columns = 0;              // the plane's size
  int rows = 0;
  // Side by side: yaw arcs, each under a full turn: a direction with
  // horizontal part (f, r) lies in one when the cosine of its yaw from the
  // middle, (f c + r s) / |(f, r)|, is at least cos_half (tested through
  // squares, with no root).
  struct Arc {
    double cos_mid;
    double sin_mid;
    double cos_half;
    double cos2_half;
    std::uint8_t weight;
  };
  std::vector<Arc> arcs;
  // The least f^2 + r^2 whose yaw, in single precision, is good to well
  // within the stretches' margins.
  float least_horizontal = 0.0f;
  // Side by side: the cross-fades as narrow arcs around their middle yaw,
  // where the yaw from the middle is the arc tangent of a small ratio.
  struct FadeArc {
    double cos_mid;
    double sin_mid;
    double tan_half;
    double middle_column;  // in luma pixels
    std::size_t run;       // the cross-fade's run in runs (all before it end
                           // by its begin), or size_t(-1)
  };
  std::vector<FadeArc> fade_arcs;
  // The directions of the plane's columns: the cosine and sine of the
  // yaw its samples look at.
  std::vector<float> column_cos;
  std::vector<float> column_sin;
  // Stacked: bands of the up component, lowest <= up <= highest.
  struct Band {
    double lowest;
    double highest;
    std::uint8_t weight;
  };
  std::vector<Band> bands;
  // Per grid cell (node row i to i + 1, node column j to j + 1; the last
  // node of an axis is a cell of its own): the weight every sample of the
  // cell has, or 254 where samples are weighed one by one. A cell is whole
  // when all its corners lie deeper inside one stretch than the cell is
  // wide, in angle.
  std::vector<std::uint8_t> cell_weights;
  int cell_columns = 0;
  std::vector<std::int32_t> column_cell;  // per plane column: its cell column
  std::vector<std::int32_t> cell_begin;   // per cell column (and one more): its first column
  // Per cell row, the plane's columns as runs of whole cells, neighbours of
  // one weight joined: cell row i's are cell_runs[cell_run_begin[i] ..
  // cell_run_begin[i + 1]), the same for every sample row of the cell row.
  std::vector<TurnedRun> cell_runs;
  std::vector<std::int32_t> cell_run_begin;
};

struct TurnedDualLensReads {
  int width = 0;  // the output's luma size
  int height = 0;
  bool side_by_side = true;
  Rotation rotation;
  TurnedPlaneLayout planes[2];  // by TurnedPlane
  // Stacked, the strip point of a lens at an unturned panorama point
  // (u, v), luma pixels, is (v - row shift, u); side by side the strip
  // angles are the direction's yaw and pitch.
  int row_shift[2] = {0, 0};
  // Per lens: its axis as a direction of the unturned panorama and the
  // cosine of the widest angle from it at which it can be read, with room
  // for a grid cell: nodes beyond are never blended into a read.
  Direction axis[2];
  double cos_reach = -1.0;
  PhotoMapGrid grids[2];  // over output luma rows and columns
  // Per lens and output luma row (meaningful on the grid's node rows): the
  // largest source y of the row's nodes that the lens's reads blend,
  // before clamping.
  std::vector<float> node_row_lowest[2];
  // The output's directions, separably: per luma column the yaw's cosine
  // and sine, per luma row the pitch's.
  std::vector<double> column_cos;
  std::vector<double> column_sin;
  std::vector<double> row_cos;
  std::vector<double> row_sin;
};

// Sets up reads for geometry g, its layouts (make_dual_lens_photo_layouts)
// and the turn orient, with grid nodes `spacing` output pixels apart spread
// over `threads`. Throws std::bad_alloc.
void build_turned_dual_lens_reads(const DualLensPhotoGeometry& g,
                                  const std::vector<LayoutRun>& luma_runs,
                                  const std::vector<LayoutRun>& chroma_runs,
                                  const ViewAngles& orient, int spacing, int threads,
                                  TurnedDualLensReads& reads);

// The weights of row `row` of a plane (yuv420_chroma_side of the luma size
// for chroma), one a sample of the row.
void turned_row_weights(const TurnedDualLensReads& reads, TurnedPlane plane, int row,
                        std::uint8_t* weights);
// The same as runs (at most turned_runs_per_row of them): weights holds
// the samples of kTurnedEachOwn runs only. Returns the number of runs.
int turned_row_runs(const TurnedDualLensReads& reads, TurnedPlane plane, int row,
                    std::uint8_t* weights, TurnedRun* runs);
int turned_runs_per_row(const TurnedDualLensReads& reads);

// The weight of one sample, worked out exactly (for checking the row
// weights' tests).
std::uint8_t turned_weight_exactly(const TurnedDualLensReads& reads, TurnedPlane plane, int row,
                                   int column);

// The exact position of lens at output luma point (row, column), before
// clamping: what the grids hold at the nodes the lens's reads blend (the
// others hold the lens centre).
LensImagePosition turned_dual_lens_position(const DualLensPhotoGeometry& g,
                                            const TurnedDualLensReads& reads, int lens, double row,
                                            double column);

// The largest source y, before clamping, that the reads of output luma row
// `row` take from lens.
float turned_lowest_read(const TurnedDualLensReads& reads, int lens, int row);

std::size_t turned_dual_lens_reads_bytes(const TurnedDualLensReads& reads);

}  // namespace stitch
