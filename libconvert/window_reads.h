#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stitch/huge_page_allocator.h"

// Reading a remap table's samples a run at a time. Along an output row the
// reads move slowly through the source, so sixteen neighbouring samples
// mostly fall inside a window 32 bytes wide and a few rows tall: such a run
// costs one load and one byte permute for each row of its window instead
// of a load for every sample. Runs that do not fit (the seam between the
// lenses, steep stretches near a lens's rim, black or edge samples) are
// gathered sample by sample. Needs AVX-512 with byte permutes (VBMI).
namespace convert {

constexpr int kWindowRun = 16;    // output samples a run
constexpr int kWindowBytes = 32;  // a window row's width
// Source rows a window spans: most runs fit the short one. Each height has
// its own kernel, whose loop over the window's rows has a fixed length.
constexpr int kShortWindow = 4;
constexpr int kTallestWindow = 8;

// A plane's reads bound to one stride as runs: a row's samples in runs of
// kWindowRun from column 0, the last one shorter where the row is.
struct WindowRuns {
  int columns = 0;  // output samples a row
  int runs_per_row = 0;
  // Per run: the byte offset of its window's top-left corner; for a
  // gathered run, -1 - the index of its first offset in `gathered`.
  stitch::HugePageVector<std::int32_t> corner;
  stitch::HugePageVector<std::uint8_t> rows;   // per run: kShortWindow or kTallestWindow; 0 gathered
  stitch::HugePageVector<std::uint8_t> place;  // per sample of a window's run: column | row << 5 in it
  stitch::HugePageVector<std::int32_t> gathered;  // gathered runs' read offsets, -1 where none
};

// The runs of reads at byte offsets (-1: none) of an output of `columns` a
// row, in a plane whose rows lie `stride` apart and whose last byte is at
// `last`; a read takes read_width x read_rows bytes from its offset.
// Throws std::bad_alloc.
WindowRuns find_window_runs(std::span<const std::int32_t> offsets, int columns,
                            std::ptrdiff_t stride, std::ptrdiff_t last, int read_width,
                            int read_rows);

// The share of runs read from windows (runs without any read count as
// such: they cost next to nothing either way).
double share_in_windows(const WindowRuns& runs);

// Every read's offset again (-1: none), in output order.
stitch::HugePageVector<std::int32_t> offsets_of(const WindowRuns& runs, std::ptrdiff_t stride);

std::size_t window_runs_bytes(const WindowRuns& runs);

// Whether this processor reads in windows.
bool has_window_reads();

// One output row of bilinear luma: the 2 x 2 pixels at each read, mixed
// with weights fx | fy << 8 exactly as the remap table's other kernels do;
// samples without a read come out black.
void read_luma_row_in_windows(const std::uint8_t* plane, std::ptrdiff_t stride,
                              const WindowRuns& runs, int row, const std::uint16_t* weights,
                              std::uint8_t* out);

// One output row of nearest chroma from both planes (which share a
// stride); samples without a read come out neutral.
void read_chroma_row_in_windows(const std::uint8_t* u_plane, const std::uint8_t* v_plane,
                                std::ptrdiff_t stride, const WindowRuns& runs, int row,
                                std::uint8_t* u, std::uint8_t* v);

}  // namespace convert
