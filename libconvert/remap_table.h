#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stitch/lens_calibration.h"
#include "stitch/photo_orientation.h"
#include "stitch/yuv_planes.h"
#include "stitch/zeroed_pages.h"

// A camera's panorama as a table: for every output sample, where in the
// camera frame it comes from, worked out once per run from the stitching
// engine's photo maps and layouts. Each video frame is then a single pass
// of table reads: bilinear luma with 8-bit weights, nearest chroma from each
// 2 x 2 block's top-left entry, and the engine's linear cross-fades where
// the two lenses of a dual-lens camera overlap. The panorama is that of the
// photo stitchers up to the rounding of the bilinear weights.
//
// The builders give every read exactly (RemapReads); a run keeps them in a
// compact form (RemapTable) that gives the same bytes: positions on a grid
// of nodes kRemapCell samples apart, interpolated in integer steps, and per
// sample the small correction to the exact read. The per-frame pass then
// reads little more than the source and the output.
namespace convert {

// Where two lenses overlap, a second read mixed into an output sample:
// output = cross-fade from the sample's own read to this one, t of width.
// Per fade, in output order.
struct RemapFades {
  std::vector<std::uint32_t> index;    // of the output sample in its plane (row x columns + column)
  std::vector<std::uint32_t> at;       // the second read's position
  std::vector<std::uint16_t> weights;  // luma: fx | fy << 8; chroma: unused
  std::vector<std::uint8_t> t;
  std::vector<std::uint8_t> width;
  std::vector<std::uint32_t> rows;     // per output row: its first fade; rows + 1 entries

  std::size_t size() const { return index.size(); }
};

struct RemapReads {
  // A source position: column | row << 16 (in the lens's frame, lens 2's
  // half included), or kBlack where no lens sees.
  static constexpr std::uint32_t kBlack = 0xFFFFFFFFu;

  int width = 0;   // output luma size; chroma planes are half each way
  int height = 0;
  int source_width = 0;
  int source_height = 0;
  std::vector<std::uint32_t> luma_at;       // width x height
  std::vector<std::uint16_t> luma_weights;  // fx | fy << 8, in 1/256 pixel
  std::vector<std::uint32_t> chroma_at;     // (width / 2) x (height / 2)
  RemapFades luma_fades;
  RemapFades chroma_fades;
};

// Grid nodes every kRemapCell rows and columns.
inline constexpr int kRemapCell = 8;

// One output plane's reads in compact form. A position is held in 1/256
// pixel (luma) or whole pixels (chroma); the grid's nodes in 1/256 pixel.
struct RemapPlane {
  // The correction of a sample whose read is not the grid's: black, or
  // read exactly from `exceptions`.
  static constexpr std::int8_t kOffGrid = -128;

  int columns = 0;
  int rows = 0;
  int unit_shift = 0;  // 0: positions in 1/256 pixel; 8: in whole pixels
  int node_columns = 0;
  int node_rows = 0;
  std::vector<std::int32_t> nodes;      // x, y per node, node rows x node columns
  std::vector<std::int8_t> correction;  // dx, dy per sample: exact minus interpolated
  // Reads the grid cannot give within a correction, or whose 4-byte read
  // could pass the plane's end; per row, in output order.
  std::vector<std::uint32_t> exception_index;
  std::vector<std::uint32_t> exception_at;
  std::vector<std::uint16_t> exception_weights;
  std::vector<std::uint32_t> exception_rows;  // rows + 1 entries
  RemapFades fades;
  // The source plane's size.
  int source_columns = 0;
  int source_rows = 0;
};

struct RemapTable {
  int width = 0;
  int height = 0;
  int source_width = 0;
  int source_height = 0;
  RemapPlane luma;
  RemapPlane chroma;  // U and V read at the same place
  // The row strides of the frames it reads (bind_strides).
  std::ptrdiff_t luma_stride = 0;
  std::ptrdiff_t chroma_stride = 0;
};

// The reads of a dual-lens camera (frames source_width x source_height,
// 2:1) held at orientation; output width x height (2:1, even). false for
// what the dual-lens photo stitcher refuses. Throws std::bad_alloc.
bool build_dual_lens_reads(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation, RemapReads& reads);

// The reads of a single-lens camera from the lens circle in frame pixels.
// false for sizes the single-lens photo map refuses. Throws std::bad_alloc.
bool build_single_lens_reads(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation, RemapReads& reads);

// The compact table of reads. Throws std::bad_alloc.
void make_remap_table(const RemapReads& reads, RemapTable& table);

// The builders followed by make_remap_table.
bool build_dual_lens_table(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation, RemapTable& table);
bool build_single_lens_table(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation, RemapTable& table);

// Takes the row strides of the source frames (a decoder keeps them for a
// whole stream). false when the U and V strides differ, a stride is
// shorter than its plane's width or offsets would pass 31 bits.
bool bind_strides(RemapTable& table, std::ptrdiff_t luma_stride, std::ptrdiff_t u_stride,
                  std::ptrdiff_t v_stride);
bool bound_to(const RemapTable& table, const stitch::Yuv420View& source);

// The bytes the table holds.
std::size_t remap_table_bytes(const RemapTable& table);

// How the reads are made: eight at a time where the processor has AVX2
// (kFastest), or one at a time (kPortable, the same bytes).
enum class RemapKernel { kFastest, kPortable };

// Each frame's source rearranged for the vector kernel: every luma row
// interleaved byte by byte with the next, and U beside V, so that one
// 4-byte read fetches a whole bilinear tap or a chroma sample of both
// planes (gathers cost the same whatever they fetch). In huge pages where
// the system allows: the gathers' reads jump from row to row, and with
// small pages nearly every one of them would miss the address cache.
struct RemapScratch {
  stitch::ZeroedPages pairs;
  std::size_t luma_pairs = 0;    // (source_height - 1) x source_width, and slack
  std::size_t chroma_pairs = 0;  // (source_height / 2) x (source_width / 2), and slack, after them
};

// Sizes scratch for the table's frames. Throws std::bad_alloc.
void prepare_scratch(const RemapTable& table, RemapScratch& scratch);

// Writes the whole output (planar 4:2:0 of the table's size) from source
// (planes of the table's source size with the bound strides).
void remap_frame(const RemapTable& table, const stitch::Yuv420View& source,
                 const stitch::Yuv420Target& output, RemapScratch& scratch,
                 RemapKernel kernel = RemapKernel::kFastest);

}  // namespace convert
