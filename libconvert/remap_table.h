#pragma once
#include <cstdint>
#include <vector>

#include "libconvert/window_reads.h"
#include "stitch/huge_page_allocator.h"
#include "stitch/lens_calibration.h"
#include "stitch/photo_orientation.h"
#include "stitch/view_rotation.h"
#include "stitch/yuv_planes.h"

// A camera's panorama as a table: for every output sample, where in the
// camera frame it comes from, worked out once per run from the stitching
// engine's photo maps and layouts (for a dual-lens camera from the photo
// stitcher's coarse grids, as it reads them). Each video frame is then a single pass
// of table reads: bilinear luma with 8-bit weights, nearest chroma from each
// 2 x 2 block's top-left entry, and the engine's linear cross-fades where
// the two lenses of a dual-lens camera overlap. The panorama is that of the
// photo stitchers up to the rounding of the bilinear weights.
namespace convert {

// How the reads are made, all giving the same bytes: sixteen at a time
// from windows of the source where the processor has AVX-512 with byte
// permutes (kWindows), eight at a time with AVX2 arithmetic where it has
// that (kEightLanes), or one at a time (kPortable); kFastest takes windows
// when they hold most of a table's reads, else eight lanes. Without the
// instructions a kernel falls back to the next.
enum class RemapKernel { kFastest, kWindows, kEightLanes, kPortable };

struct RemapTable {
  // A source position: column | row << 16 (in the lens's frame, lens 2's
  // half included), or kBlack where no lens sees.
  static constexpr std::uint32_t kBlack = 0xFFFFFFFFu;

  // Second reads mixed into output samples: output = cross-fade from the
  // sample's own read to this one, t of width. In output order, an array a
  // field (the vector kernel loads eight of a field at once).
  struct Fades {
    std::vector<std::uint32_t> index;    // of the output sample in its plane (row x width + column)
    std::vector<std::uint32_t> at;       // the second read's position
    std::vector<std::uint16_t> weights;  // luma: fx | fy << 8; chroma: unused
    std::vector<std::uint8_t> t;
    std::vector<std::uint8_t> width;
    std::vector<std::uint32_t> rows;     // per output row: its first fade; rows + 1 entries
  };

  int width = 0;   // output luma size; chroma planes are half each way
  int height = 0;
  int source_width = 0;
  int source_height = 0;
  // Positions until the first bind_strides, which keeps them as offsets.
  stitch::HugePageVector<std::uint32_t> luma_at;       // width x height
  stitch::HugePageVector<std::uint16_t> luma_weights;  // fx | fy << 8, in 1/256 pixel
  stitch::HugePageVector<std::uint32_t> chroma_at;     // (width / 2) x (height / 2)
  Fades luma_fades;
  Fades chroma_fades;

  // The reads of one plane as byte offsets for frames of one row stride
  // (see bind_strides): -1 where no lens sees and where a 4-byte read at the
  // offset would pass the plane's end; those last ones, listed per row, are
  // read one byte at a time. Held for the window kernel as windows, for the
  // others as an offset a sample.
  struct BoundReads {
    std::ptrdiff_t stride = 0;
    stitch::HugePageVector<std::int32_t> offset;
    WindowRuns windows;
    std::vector<std::uint32_t> edges;      // output indices
    std::vector<std::uint32_t> edge_at;    // their positions
    std::vector<std::uint32_t> edge_rows;  // rows + 1 entries
  };
  BoundReads luma_reads;
  BoundReads chroma_reads;  // U and V planes share their stride
  RemapKernel kernel = RemapKernel::kFastest;  // the reads are bound for
  bool read_in_windows = false;                // what kernel chose
};

// The table of a dual-lens camera (frames source_width x source_height, 2:1)
// held at orientation; output width x height (2:1, even), turned by orient
// as the photo stitcher turns it (all zero: unturned). false for what the
// dual-lens photo stitcher refuses. Throws std::bad_alloc.
bool build_dual_lens_table(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation, RemapTable& table);
bool build_dual_lens_table(const stitch::DualLensCalibration& calibration, int source_width,
                           int source_height, int width, int height,
                           stitch::PhotoOrientation orientation,
                           const stitch::ViewAngles& orient, RemapTable& table);

// The table of a single-lens camera from the lens circle in frame pixels.
// false for sizes the single-lens photo map refuses. Throws std::bad_alloc.
bool build_single_lens_table(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation, RemapTable& table);
// The same turned by orient (all zero: unturned).
bool build_single_lens_table(int source_width, int source_height, int centre_x, int centre_y,
                             int radius, int width, int height,
                             stitch::PhotoOrientation orientation,
                             const stitch::ViewAngles& orient, RemapTable& table);

// Prepares the table for source frames with these row strides (a decoder
// keeps them for a whole stream) and the kernel that will read them; the
// positions are then held only as offsets, and worked out again from them
// for other strides. false when the U and V strides differ, a stride is
// shorter than its plane's width or offsets would pass 31 bits. Throws
// std::bad_alloc.
bool bind_strides(RemapTable& table, std::ptrdiff_t luma_stride, std::ptrdiff_t u_stride,
                  std::ptrdiff_t v_stride, RemapKernel kernel = RemapKernel::kFastest);
bool bound_to(const RemapTable& table, const stitch::Yuv420View& source);

// The bytes the table holds, bound reads included.
std::size_t remap_table_bytes(const RemapTable& table);


// Writes output chroma rows [first_pair, end_pair) and their two luma rows
// each, from source (planes of the table's source size with the bound
// strides).
void remap_rows(const RemapTable& table, const stitch::Yuv420View& source,
                const stitch::Yuv420Target& output, int first_pair, int end_pair);

}  // namespace convert
