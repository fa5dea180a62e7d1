#include "libconvert/window_reads.h"

#include <immintrin.h>

// GCC 12's AVX-512 conversions start from an "undefined" register that it
// then warns of as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>

namespace convert {
namespace {

constexpr std::uint8_t kNeutralChroma = 128;

#define WINDOW_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

struct Bounds {
  std::int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// The source rectangle of a run's reads; false when one of them is -1.
bool bounds_of(const std::int32_t* offsets, std::ptrdiff_t stride, Bounds& bounds) {
  for (int i = 0; i < kWindowRun; ++i) {
    if (offsets[i] < 0) return false;
    const auto x = static_cast<std::int32_t>(offsets[i] % stride);
    const auto y = static_cast<std::int32_t>(offsets[i] / stride);
    if (i == 0) bounds = {x, x, y, y};
    bounds.x_min = std::min(bounds.x_min, x);
    bounds.x_max = std::max(bounds.x_max, x);
    bounds.y_min = std::min(bounds.y_min, y);
    bounds.y_max = std::max(bounds.y_max, y);
  }
  return true;
}

// ---- The kernels --------------------------------------------------------

// Which row of its window each sample's read starts on, and how far into
// that row: the run's offsets less the corner are row x stride + column,
// column < kWindowBytes <= stride. Unrolled to a fixed height: a loop whose
// length changed from run to run cost more in mispredicted branches than
// the rows it saved.
struct WindowPlaces {
  __m512i row;
  __m512i column;
};

template <int kStartRows>
WINDOW_TARGET inline WindowPlaces places_in_window(const std::int32_t* offsets,
                                                   std::int32_t corner, std::int32_t stride) {
  const __m512i step = _mm512_set1_epi32(stride);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i column = _mm512_sub_epi32(_mm512_loadu_si512(offsets), _mm512_set1_epi32(corner));
  __m512i row = _mm512_setzero_si512();
  for (int r = 1; r < kStartRows; ++r) {
    const __mmask16 below = _mm512_cmpge_epi32_mask(column, step);
    row = _mm512_mask_add_epi32(row, below, row, one);
    column = _mm512_mask_sub_epi32(column, below, column, step);
  }
  return {row, column};
}

// The bilinear mix of sixteen taps, in the integer steps of the table's
// other kernels: each 32-bit lane of top and bottom holds a tap's left
// pixel in its low 16 bits and its right one in the high 16.
WINDOW_TARGET inline __m512i mix_sixteen(__m512i top, __m512i bottom, __m512i weights) {
  const __m512i fx = _mm512_and_si512(weights, _mm512_set1_epi32(0xFF));
  const __m512i fy = _mm512_srli_epi32(weights, 8);
  const __m512i wx =
      _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(256), fx), _mm512_slli_epi32(fx, 16));
  const __m512i t = _mm512_madd_epi16(top, wx);
  const __m512i b = _mm512_madd_epi16(bottom, wx);
  return _mm512_srli_epi32(
      _mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(t, 8),
                                        _mm512_mullo_epi32(_mm512_sub_epi32(b, t), fy)),
                       _mm512_set1_epi32(32768)),
      16);
}

// A run of luma from its window: for each window row, one load and one
// permute picking every sample's pixel pair, kept by the samples whose top
// (or bottom) row it is.
template <int kRows>
WINDOW_TARGET inline void luma_run_in_window(const std::uint8_t* plane, std::ptrdiff_t stride,
                                             std::int32_t corner, const std::int32_t* offsets,
                                             const std::uint16_t* weights, std::uint8_t* out) {
  const WindowPlaces places =
      places_in_window<kRows - 1>(offsets, corner, static_cast<std::int32_t>(stride));
  // Byte pairs (column, column + 1) as the permute's index.
  const __m256i pair_index = _mm512_cvtepi32_epi16(_mm512_or_si512(
      places.column,
      _mm512_slli_epi32(_mm512_add_epi32(places.column, _mm512_set1_epi32(1)), 8)));
  __m256i top = _mm256_setzero_si256();
  __m256i bottom = _mm256_setzero_si256();
  __mmask16 previous = 0;
  const std::uint8_t* window = plane + corner;
  for (int r = 0; r < kRows; ++r, window += stride) {
    const __m256i pairs = _mm256_permutexvar_epi8(
        pair_index, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)));
    const __mmask16 here = _mm512_cmpeq_epi32_mask(places.row, _mm512_set1_epi32(r));
    top = _mm256_mask_mov_epi16(top, here, pairs);
    bottom = _mm256_mask_mov_epi16(bottom, previous, pairs);
    previous = here;
  }
  const __m512i w =
      _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm512_cvtepi32_epi8(mix_sixteen(_mm512_cvtepu8_epi16(top),
                                                    _mm512_cvtepu8_epi16(bottom), w)));
}

// Up to sixteen luma samples read one by one (4 bytes from each of two
// rows); lanes with offset -1 come out black.
WINDOW_TARGET void luma_gathered(const std::uint8_t* plane, std::ptrdiff_t stride,
                                 const std::int32_t* offsets, const std::uint16_t* weights,
                                 int count, std::uint8_t* out) {
  const auto lanes = static_cast<__mmask16>((1u << count) - 1u);
  const __m512i offset = _mm512_maskz_loadu_epi32(lanes, offsets);
  const __mmask16 seen = _mm512_mask_cmpge_epi32_mask(lanes, offset, _mm512_setzero_si512());
  const __m512i zero = _mm512_setzero_si512();
  const __m512i top = _mm512_mask_i32gather_epi32(zero, seen, offset, plane, 1);
  const __m512i bottom = _mm512_mask_i32gather_epi32(zero, seen, offset, plane + stride, 1);
  // Bytes 0 and 1 of each lane into its two 16-bit halves.
  const __m512i spread = _mm512_set4_epi32(static_cast<int>(0x800D800C), static_cast<int>(0x80098008),
                                           static_cast<int>(0x80058004), static_cast<int>(0x80018000));
  const __m512i w = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(lanes, weights));
  _mm512_mask_cvtepi32_storeu_epi8(
      out, lanes,
      mix_sixteen(_mm512_shuffle_epi8(top, spread), _mm512_shuffle_epi8(bottom, spread), w));
}

// A run of both chroma planes from its windows.
template <int kRows>
WINDOW_TARGET inline void chroma_run_in_window(const std::uint8_t* u_plane,
                                               const std::uint8_t* v_plane, std::ptrdiff_t stride,
                                               std::int32_t corner, const std::int32_t* offsets,
                                               std::uint8_t* u, std::uint8_t* v) {
  const WindowPlaces places =
      places_in_window<kRows>(offsets, corner, static_cast<std::int32_t>(stride));
  const __m256i index = _mm256_castsi128_si256(_mm512_cvtepi32_epi8(places.column));
  __m128i u_samples = _mm_setzero_si128();
  __m128i v_samples = _mm_setzero_si128();
  for (int r = 0; r < kRows; ++r) {
    const std::ptrdiff_t at = corner + r * stride;
    const __mmask16 here = _mm512_cmpeq_epi32_mask(places.row, _mm512_set1_epi32(r));
    const __m256i u_picked = _mm256_permutexvar_epi8(
        index, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u_plane + at)));
    const __m256i v_picked = _mm256_permutexvar_epi8(
        index, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v_plane + at)));
    u_samples = _mm_mask_mov_epi8(u_samples, here, _mm256_castsi256_si128(u_picked));
    v_samples = _mm_mask_mov_epi8(v_samples, here, _mm256_castsi256_si128(v_picked));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), u_samples);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), v_samples);
}

WINDOW_TARGET void chroma_gathered(const std::uint8_t* u_plane, const std::uint8_t* v_plane,
                                   const std::int32_t* offsets, int count, std::uint8_t* u,
                                   std::uint8_t* v) {
  const auto lanes = static_cast<__mmask16>((1u << count) - 1u);
  const __m512i offset = _mm512_maskz_loadu_epi32(lanes, offsets);
  const __mmask16 seen = _mm512_mask_cmpge_epi32_mask(lanes, offset, _mm512_setzero_si512());
  const __m512i neutral = _mm512_set1_epi32(kNeutralChroma);
  const __m512i low_byte = _mm512_set1_epi32(0xFF);
  _mm512_mask_cvtepi32_storeu_epi8(
      u, lanes,
      _mm512_and_si512(_mm512_mask_i32gather_epi32(neutral, seen, offset, u_plane, 1), low_byte));
  _mm512_mask_cvtepi32_storeu_epi8(
      v, lanes,
      _mm512_and_si512(_mm512_mask_i32gather_epi32(neutral, seen, offset, v_plane, 1), low_byte));
}

#ifndef PREFETCH_RUNS
#define PREFETCH_RUNS 4
#endif
constexpr int kPrefetchRuns = PREFETCH_RUNS;

// The rows of a run's window, fetched ahead: a run's window rows are rarely
// next to the last run's in memory, which the processor's own prefetching
// does not foresee.
inline void prefetch_window(const std::uint8_t* plane, std::ptrdiff_t stride,
                            const WindowRuns& runs, std::size_t slot) {
  const std::int32_t corner = runs.corner[slot];
  if (corner < 0) return;
  const std::uint8_t* window = plane + corner;
  for (int r = 0; r < runs.rows[slot]; ++r, window += stride) {
    __builtin_prefetch(window);
    __builtin_prefetch(window + kWindowBytes - 1);
  }
}

}  // namespace

WindowRuns find_window_runs(const std::vector<std::int32_t>& offsets, int columns,
                            std::ptrdiff_t stride, std::ptrdiff_t last, int read_width,
                            int read_rows) {
  WindowRuns runs;
  if (columns <= 0 || stride < kWindowBytes || stride > kWidestWindowStride) return runs;
  const std::size_t output_rows = offsets.size() / static_cast<std::size_t>(columns);
  runs.runs_per_row = columns / kWindowRun;
  runs.corner.assign(output_rows * static_cast<std::size_t>(runs.runs_per_row), -1);
  runs.rows.assign(runs.corner.size(), 0);
  for (std::size_t row = 0; row < output_rows; ++row) {
    for (int run = 0; run < runs.runs_per_row; ++run) {
      const std::size_t first = row * static_cast<std::size_t>(columns) +
                                static_cast<std::size_t>(run) * kWindowRun;
      Bounds b;
      if (!bounds_of(offsets.data() + first, stride, b)) continue;
      const int rows_read = b.y_max - b.y_min + read_rows;
      const int height = rows_read <= kShortWindow ? kShortWindow : kTallestWindow;
      const std::ptrdiff_t corner = b.y_min * stride + b.x_min;
      if (b.x_max - b.x_min + read_width > kWindowBytes || rows_read > kTallestWindow ||
          corner + (height - 1) * stride + kWindowBytes - 1 > last)
        continue;
      const std::size_t slot = row * static_cast<std::size_t>(runs.runs_per_row) +
                               static_cast<std::size_t>(run);
      runs.corner[slot] = static_cast<std::int32_t>(corner);
      runs.rows[slot] = static_cast<std::uint8_t>(height);
    }
  }
  return runs;
}

bool has_window_reads() {
  static const bool available =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return available;
}

WINDOW_TARGET void read_luma_row_in_windows(const std::uint8_t* plane, std::ptrdiff_t stride,
                                            const WindowRuns& runs, int row,
                                            const std::int32_t* offsets,
                                            const std::uint16_t* weights, int count,
                                            std::uint8_t* out) {
  const std::size_t first_run = static_cast<std::size_t>(row) * runs.runs_per_row;
  int i = 0;
  for (int run = 0; run < runs.runs_per_row; ++run, i += kWindowRun) {
    if (run + kPrefetchRuns < runs.runs_per_row)
      prefetch_window(plane, stride, runs, first_run + run + kPrefetchRuns);
    const std::int32_t corner = runs.corner[first_run + run];
    if (corner < 0)
      luma_gathered(plane, stride, offsets + i, weights + i, kWindowRun, out + i);
    else if (runs.rows[first_run + run] == kShortWindow)
      luma_run_in_window<kShortWindow>(plane, stride, corner, offsets + i, weights + i, out + i);
    else
      luma_run_in_window<kTallestWindow>(plane, stride, corner, offsets + i, weights + i,
                                         out + i);
  }
  for (; i < count; i += kWindowRun)
    luma_gathered(plane, stride, offsets + i, weights + i, std::min(kWindowRun, count - i),
                  out + i);
}

WINDOW_TARGET void read_chroma_row_in_windows(const std::uint8_t* u_plane,
                                              const std::uint8_t* v_plane, std::ptrdiff_t stride,
                                              const WindowRuns& runs, int row,
                                              const std::int32_t* offsets, int count,
                                              std::uint8_t* u, std::uint8_t* v) {
  const std::size_t first_run = static_cast<std::size_t>(row) * runs.runs_per_row;
  int i = 0;
  for (int run = 0; run < runs.runs_per_row; ++run, i += kWindowRun) {
    if (run + kPrefetchRuns < runs.runs_per_row) {
      prefetch_window(u_plane, stride, runs, first_run + run + kPrefetchRuns);
      prefetch_window(v_plane, stride, runs, first_run + run + kPrefetchRuns);
    }
    const std::int32_t corner = runs.corner[first_run + run];
    if (corner < 0)
      chroma_gathered(u_plane, v_plane, offsets + i, kWindowRun, u + i, v + i);
    else if (runs.rows[first_run + run] == kShortWindow)
      chroma_run_in_window<kShortWindow>(u_plane, v_plane, stride, corner, offsets + i, u + i,
                                         v + i);
    else
      chroma_run_in_window<kTallestWindow>(u_plane, v_plane, stride, corner, offsets + i, u + i,
                                           v + i);
  }
  for (; i < count; i += kWindowRun)
    chroma_gathered(u_plane, v_plane, offsets + i, std::min(kWindowRun, count - i), u + i, v + i);
}

}  // namespace convert
