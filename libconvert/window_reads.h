#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Reading a remap table's samples a run at a time. Along an output row the
// reads move slowly through the source, so sixteen neighbouring samples
// mostly fall inside a window 32 bytes wide and a few rows tall: such a run
// costs one load and one byte permute for each row of its window instead
// of a load for every sample. Runs that do not fit (the seam between the
// lenses, steep stretches near a lens's rim, black or edge samples) are
// gathered sample by sample. Needs AVX-512 with byte permutes (VBMI).
namespace convert {

constexpr int kWindowRun = 16;          // output samples a run
constexpr int kWindowBytes = 32;        // a window row's width
// Source rows a window spans: most runs fit the short one, and each height
// has its own unrolled kernel.
constexpr int kShortWindow = 4;
constexpr int kTallestWindow = 8;
constexpr std::ptrdiff_t kWidestWindowStride = 1 << 16;

struct WindowRuns {
  // Per run, a row's runs from column 0 (a row's last samples past its last
  // whole run are gathered): the byte offset of its window's top-left
  // corner, or -1 for a run that is gathered.
  std::vector<std::int32_t> corner;
  std::vector<std::uint8_t> rows;  // the window's height: kShortWindow or kTallestWindow
  int runs_per_row = 0;
};

// The windows of reads at byte offsets (-1: none) for an output of
// `columns` a row, in a plane whose rows lie `stride` apart and whose last
// byte is at `last`; a read takes read_width x read_rows bytes from its
// offset. Empty when the stride is outside what a window handles.
WindowRuns find_window_runs(const std::vector<std::int32_t>& offsets, int columns,
                            std::ptrdiff_t stride, std::ptrdiff_t last, int read_width,
                            int read_rows);

// Whether this processor reads in windows.
bool has_window_reads();

// One output row of bilinear luma: the 2 x 2 pixels at each offset, mixed
// with weights fx | fy << 8 exactly as the remap table's other kernels do;
// samples with offset -1 come out black. `row` picks the row's runs.
void read_luma_row_in_windows(const std::uint8_t* plane, std::ptrdiff_t stride,
                              const WindowRuns& runs, int row, const std::int32_t* offsets,
                              const std::uint16_t* weights, int count, std::uint8_t* out);

// One output row of nearest chroma from both planes (which share a
// stride); samples with offset -1 come out neutral.
void read_chroma_row_in_windows(const std::uint8_t* u_plane, const std::uint8_t* v_plane,
                                std::ptrdiff_t stride, const WindowRuns& runs, int row,
                                const std::int32_t* offsets, int count, std::uint8_t* u,
                                std::uint8_t* v);

}  // namespace convert
