/*
 * Splits a remap table's byte offsets into runs of sixteen samples and reads output rows through
 * them with AVX-512 kernels. find_window_runs does the slow sorting once: a run gets either a
 * window corner with one packed place byte per sample, or a copy of its raw offsets. The row
 * readers then walk those runs and pick a kernel by the sign of the corner and the window's
 * height. The bounds checked while the runs are built are what lets the window kernels load whole
 * rows without checks, so plane, stride and runs must belong together.
 */
#include "libconvert/window_reads.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

// GCC 12's AVX-512 conversions start from an "undefined" register that it
// then warns of as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace convert {
namespace {

constexpr std::uint8_t kNeutralChroma = 128;
// A place packs a column in its low five bits and a row in the three above; the assertion below
// ties both widths to the window's size, since 32 columns and 8 rows just fill the byte.
constexpr int kColumnBits = 5;  // a place's column: 0..kWindowBytes - 1
constexpr std::uint8_t kColumnMask = kWindowBytes - 1;
static_assert(kWindowBytes == 1 << kColumnBits && kTallestWindow <= 1 << (8 - kColumnBits));

// Lets the marked functions use these instructions while the rest of the file is built for the
// baseline processor. Calling one where has_window_reads() is false ends in an illegal
// instruction.
#define WINDOW_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// ---- Finding the runs -----------------------------------------------------

struct Bounds {
  std::ptrdiff_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// The source rectangle of a run's reads; false when one of them is -1.
bool bounds_of(const std::int32_t* offsets, int count, std::ptrdiff_t stride, Bounds& bounds) {
  for (int i = 0; i < count; ++i) {
    // One missing read sends the whole run to the gathered path, as a place byte has no value for
    // "none". The bounds are then only partly filled and must not be used.
    if (offsets[i] < 0) return false;
    const std::ptrdiff_t x = offsets[i] % stride;
    const std::ptrdiff_t y = offsets[i] / stride;
    // The first sample seeds all four limits; starting from the zeros would pin both minima to 0.
    if (i == 0) bounds = {x, x, y, y};
    bounds.x_min = std::min(bounds.x_min, x);
    bounds.x_max = std::max(bounds.x_max, x);
    bounds.y_min = std::min(bounds.y_min, y);
    bounds.y_max = std::max(bounds.y_max, y);
  }
  return true;
}

// The window height a whole run needs, or 0 when it is gathered.
int window_height(const std::int32_t* offsets, std::ptrdiff_t stride, std::ptrdiff_t last,
                  int read_width, int read_rows, Bounds& b) {
  if (!bounds_of(offsets, kWindowRun, stride, b)) return 0;
  // Counts the rows below the lowest offset that a read also touches: offsets in rows 10 to 12
  // with two-row reads need 12 - 10 + 2 = 4 rows, which still fits the short window.
  const std::ptrdiff_t rows_read = b.y_max - b.y_min + read_rows;
  const int height = rows_read <= kShortWindow ? kShortWindow : kTallestWindow;
  const std::ptrdiff_t corner = b.y_min * stride + b.x_min;
  // The kernels load 32 bytes from each of the window's rows, even from rows no sample uses, so
  // the window's very last byte must lie within the plane. With a corner at 0, a stride of 100 and
  // height 4 that byte is 0 + 300 + 31 = 331. A run near the plane's end can thus be gathered
  // although its own reads would fit.
  if (b.x_max - b.x_min + read_width > kWindowBytes || rows_read > kTallestWindow ||
      corner + (height - 1) * stride + kWindowBytes - 1 > last)
    return 0;
  return height;
}

// ---- The kernels ----------------------------------------------------------

// The bilinear mix of sixteen taps, in the integer steps of the table's
// other kernels: each 32-bit lane of top and bottom holds a tap's left
// pixel in its low 16 bits and its right one in the high 16.
WINDOW_TARGET inline __m512i mix_sixteen(__m512i top, __m512i bottom, __m512i weights) {
  const __m512i fx = _mm512_and_si512(weights, _mm512_set1_epi32(0xFF));
  const __m512i fy = _mm512_srli_epi32(weights, 8);
  // Pairs 256 - fx with the left pixel and fx with the right one, in the same halves as the
  // pixels, so that one multiply-add yields the horizontal mix of a lane.
  const __m512i wx =
      _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(256), fx), _mm512_slli_epi32(fx, 16));
  const __m512i t = _mm512_madd_epi16(top, wx);
  const __m512i b = _mm512_madd_epi16(bottom, wx);
  // Computes t * 256 + (b - t) * fy, adds half of 65536 for rounding and drops 16 bits. With 100
  // and 200 in both rows and fx = 128, t and b are 38400; 38400 * 256 + 32768 is 9863168, which
  // shifts down to 150. The largest result is 255, so narrowing to a byte loses nothing.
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
WINDOW_TARGET inline void luma_run_in_window(const std::uint8_t* window, std::ptrdiff_t stride,
                                             const std::uint8_t* places,
                                             const std::uint16_t* weights, std::uint8_t* out) {
  // Places are widened to 16 bits because each sample needs two index bytes, one for either pixel
  // of its pair.
  const __m256i place =
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(places)));
  const __m256i column = _mm256_and_si256(place, _mm256_set1_epi16(kColumnMask));
  const __m256i row = _mm256_srli_epi16(place, kColumnBits);
  // Byte pairs (column, column + 1) as the permute's index.
  const __m256i pair_index = _mm256_or_si256(
      column, _mm256_slli_epi16(_mm256_add_epi16(column, _mm256_set1_epi16(1)), 8));
  __m256i top = _mm256_setzero_si256();
  __m256i bottom = _mm256_setzero_si256();
  // The samples whose top row was the window row before this one; the present row is their bottom
  // row.
  __mmask16 previous = 0;
  for (int r = 0; r < kRows; ++r, window += stride) {
    const __m256i pairs = _mm256_permutexvar_epi8(
        pair_index, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)));
    // For place 69 (column 5, row 2) the permute picks bytes 5 and 6 of every row; the pair is
    // kept as top at r = 2 and as bottom at r = 3.
    const __mmask16 here = _mm256_cmpeq_epi16_mask(row, _mm256_set1_epi16(static_cast<short>(r)));
    top = _mm256_mask_mov_epi16(top, here, pairs);
    // Must use the mask of the preceding pass, before it is replaced. A sample whose top lay in
    // the last window row would never get a bottom, so luma runs have to be built with two-row
    // reads.
    bottom = _mm256_mask_mov_epi16(bottom, previous, pairs);
    previous = here;
  }
  const __m512i w =
      _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
  // Widening the byte pairs to 16 bits gives the lane layout mix_sixteen expects: left pixel low,
  // right pixel high.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm512_cvtepi32_epi8(mix_sixteen(_mm512_cvtepu8_epi16(top),
                                                    _mm512_cvtepu8_epi16(bottom), w)));
}

// Four bytes at each of sixteen byte offsets, by plain loads: this
// processor's gather instruction takes longer than they do.
WINDOW_TARGET inline __m512i read_sixteen(const std::uint8_t* plane, __m512i offset) {
  // All sixteen lanes are loaded whatever the caller masks off later, so every offset passed in
  // must point at four readable bytes.
  alignas(64) std::int32_t at[kWindowRun];
  _mm512_store_si512(at, offset);
  const auto word = [plane, &at](int i) {
    std::int32_t value;
    // Offsets have no alignment, and memcpy is the defined way to load an integer from such an
    // address.
    std::memcpy(&value, plane + at[i], sizeof value);
    return value;
  };
  // _mm256_set_m128i takes the upper half first, which is why words 4 to 7 come before 0 to 3.
  const __m256i low = _mm256_set_m128i(_mm_setr_epi32(word(4), word(5), word(6), word(7)),
                                       _mm_setr_epi32(word(0), word(1), word(2), word(3)));
  const __m256i high = _mm256_set_m128i(_mm_setr_epi32(word(12), word(13), word(14), word(15)),
                                        _mm_setr_epi32(word(8), word(9), word(10), word(11)));
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Up to sixteen luma samples read one by one (4 bytes from each of two
// rows); lanes with offset -1 come out black.
WINDOW_TARGET void luma_gathered(const std::uint8_t* plane, std::ptrdiff_t stride,
                                 const std::int32_t* offsets, const std::uint16_t* weights,
                                 int count, std::uint8_t* out) {
  // One bit per sample: a count of 3 gives 0b111. For 16 the shift is done in 32 bits, so the mask
  // comes out as 0xFFFF.
  const auto lanes = static_cast<__mmask16>((1u << count) - 1u);
  // Masked lanes are not touched in memory, so a short run does not read beyond its own offsets.
  const __m512i loaded = _mm512_maskz_loadu_epi32(lanes, offsets);
  const __mmask16 seen = _mm512_mask_cmpge_epi32_mask(lanes, loaded, _mm512_setzero_si512());
  // Lanes without a read load offset 0 and are cleared after.
  const __m512i offset = _mm512_maskz_mov_epi32(seen, loaded);
  // With both rows cleared, a lane without a read mixes to (0 + 32768) >> 16 = 0, whatever its
  // weight.
  const __m512i top = _mm512_maskz_mov_epi32(seen, read_sixteen(plane, offset));
  const __m512i bottom = _mm512_maskz_mov_epi32(seen, read_sixteen(plane + stride, offset));
  // Bytes 0 and 1 of each lane into its two 16-bit halves.
  const __m512i spread =
      _mm512_set4_epi32(static_cast<int>(0x800D800C), static_cast<int>(0x80098008),
                        static_cast<int>(0x80058004), static_cast<int>(0x80018000));
  const __m512i w = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(lanes, weights));
  // Stores just the first count bytes, so a short last run leaves the memory after the row alone.
  _mm512_mask_cvtepi32_storeu_epi8(
      out, lanes,
      mix_sixteen(_mm512_shuffle_epi8(top, spread), _mm512_shuffle_epi8(bottom, spread), w));
}

// A run of both chroma planes from their windows (the same place in each).
template <int kRows>
WINDOW_TARGET inline void chroma_run_in_window(const std::uint8_t* u_window,
                                               const std::uint8_t* v_window,
                                               std::ptrdiff_t stride, const std::uint8_t* places,
                                               std::uint8_t* u, std::uint8_t* v) {
  const __m128i place = _mm_loadu_si128(reinterpret_cast<const __m128i*>(places));
  // The cast leaves the upper sixteen index bytes undefined. That does no harm, as just the lower
  // half of each permute's result is used.
  const __m256i index =
      _mm256_castsi128_si256(_mm_and_si128(place, _mm_set1_epi8(kColumnMask)));
  // There is no shift for single bytes, so 16-bit lanes are shifted and the bits that slid in from
  // the neighbour are masked off. Places 0x45 and 0x23 form 0x2345; shifted by 5 that is 0x011A,
  // and masking with 7 leaves rows 2 and 1.
  const __m128i row =
      _mm_and_si128(_mm_srli_epi16(place, kColumnBits), _mm_set1_epi8(0xFF >> kColumnBits));
  __m128i u_samples = _mm_setzero_si128();
  __m128i v_samples = _mm_setzero_si128();
  for (int r = 0; r < kRows; ++r, u_window += stride, v_window += stride) {
    const __mmask16 here = _mm_cmpeq_epi8_mask(row, _mm_set1_epi8(static_cast<char>(r)));
    const __m256i u_picked = _mm256_permutexvar_epi8(
        index, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u_window)));
    const __m256i v_picked = _mm256_permutexvar_epi8(
        index, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v_window)));
    // A sample matches exactly one window row, so each pass adds its own samples and keeps those
    // already picked.
    u_samples = _mm_mask_mov_epi8(u_samples, here, _mm256_castsi256_si128(u_picked));
    v_samples = _mm_mask_mov_epi8(v_samples, here, _mm256_castsi256_si128(v_picked));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), u_samples);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), v_samples);
}

// Reads the same offsets from both planes and keeps the lowest byte of each four-byte load, the
// sample itself. Lanes below count without a read get the neutral value; lanes from count on are
// not stored.
WINDOW_TARGET void chroma_gathered(const std::uint8_t* u_plane, const std::uint8_t* v_plane,
                                   const std::int32_t* offsets, int count, std::uint8_t* u,
                                   std::uint8_t* v) {
  const auto lanes = static_cast<__mmask16>((1u << count) - 1u);
  const __m512i loaded = _mm512_maskz_loadu_epi32(lanes, offsets);
  const __mmask16 seen = _mm512_mask_cmpge_epi32_mask(lanes, loaded, _mm512_setzero_si512());
  const __m512i offset = _mm512_maskz_mov_epi32(seen, loaded);
  const __m512i neutral = _mm512_set1_epi32(kNeutralChroma);
  const __m512i low_byte = _mm512_set1_epi32(0xFF);
  _mm512_mask_cvtepi32_storeu_epi8(
      u, lanes,
      _mm512_mask_and_epi32(neutral, seen, read_sixteen(u_plane, offset), low_byte));
  _mm512_mask_cvtepi32_storeu_epi8(
      v, lanes,
      _mm512_mask_and_epi32(neutral, seen, read_sixteen(v_plane, offset), low_byte));
}

// With 40 columns the runs of a row hold 16, 16 and 8 samples.
int run_length(const WindowRuns& runs, int run) {
  return std::min(kWindowRun, runs.columns - run * kWindowRun);
}

}  // namespace

WindowRuns find_window_runs(std::span<const std::int32_t> offsets, int columns,
                            std::ptrdiff_t stride, std::ptrdiff_t last, int read_width,
                            int read_rows) {
  WindowRuns runs;
  // An empty result for no columns also keeps the division below from dividing by zero.
  if (columns <= 0) return runs;
  runs.columns = columns;
  runs.runs_per_row = (columns + kWindowRun - 1) / kWindowRun;
  // The offsets have to form whole rows: place gets one entry per offset, while corners exist only
  // for the runs of complete rows.
  const std::size_t output_rows = offsets.size() / static_cast<std::size_t>(columns);
  runs.corner.assign(output_rows * static_cast<std::size_t>(runs.runs_per_row), 0);
  runs.rows.assign(runs.corner.size(), 0);
  runs.place.assign(offsets.size(), 0);
  std::size_t slot = 0;
  for (std::size_t row = 0; row < output_rows; ++row) {
    for (int run = 0; run < runs.runs_per_row; ++run, ++slot) {
      const std::size_t first = row * static_cast<std::size_t>(columns) +
                                static_cast<std::size_t>(run) * kWindowRun;
      const int count = run_length(runs, run);
      Bounds b;
      // A short run is gathered even if it would fit, because the window kernels handle sixteen
      // places and store sixteen samples at once.
      const int height = count == kWindowRun ? window_height(offsets.data() + first, stride, last,
                                                             read_width, read_rows, b)
                                             : 0;
      if (height == 0) {
        // Taken before the insertion, so it names the run's first entry: index 0 is stored as -1
        // and index 16 as -17. A window's corner is never negative, so the sign alone tells the
        // two kinds apart.
        runs.corner[slot] = -1 - static_cast<std::int32_t>(runs.gathered.size());
        runs.gathered.insert(runs.gathered.end(), offsets.begin() + static_cast<std::ptrdiff_t>(first),
                             offsets.begin() + static_cast<std::ptrdiff_t>(first) + count);
        continue;
      }
      runs.corner[slot] = static_cast<std::int32_t>(b.y_min * stride + b.x_min);
      runs.rows[slot] = static_cast<std::uint8_t>(height);
      for (int i = 0; i < kWindowRun; ++i) {
        const std::int32_t offset = offsets[first + static_cast<std::size_t>(i)];
        // With a stride of 100 and a corner at 1030 (row 10, column 30), offset 1237 lies at
        // column 37 - 30 = 7 and row 12 - 10 = 2, giving the place 7 | 2 << 5 = 71. window_height
        // has already limited the column to 31 and the row to 7.
        const auto x = offset % stride - b.x_min;
        const auto y = offset / stride - b.y_min;
        runs.place[first + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(x | y << kColumnBits);
      }
    }
  }
  return runs;
}

double share_in_windows(const WindowRuns& runs) {
  // Without runs there is no share to compute, and the final division would be 0 / 0.
  if (runs.corner.empty()) return 0;
  std::size_t windowed = 0;
  for (std::size_t slot = 0; slot < runs.corner.size(); ++slot) {
    const std::int32_t corner = runs.corner[slot];
    if (corner >= 0) {
      ++windowed;
      continue;
    }
    // Undoes the -1 - index coding of a gathered run.
    const std::int32_t* offsets = runs.gathered.data() + (-1 - corner);
    const int count = run_length(runs, static_cast<int>(slot % static_cast<std::size_t>(runs.runs_per_row)));
    windowed += std::all_of(offsets, offsets + count, [](std::int32_t at) { return at < 0; }) ? 1 : 0;
  }
  return static_cast<double>(windowed) / static_cast<double>(runs.corner.size());
}

// Inverts find_window_runs, given the same stride: gathered runs return their copied offsets, -1
// included, and windowed ones are rebuilt from corner and place.
stitch::HugePageVector<std::int32_t> offsets_of(const WindowRuns& runs, std::ptrdiff_t stride) {
  stitch::HugePageVector<std::int32_t> offsets(runs.place.size(), -1);
  std::size_t slot = 0;
  // Advances by each run's true length while slot counts runs, so the short run at a row's end
  // stays in step with its corner.
  for (std::size_t first = 0; first < offsets.size(); ++slot) {
    const int count = run_length(runs, static_cast<int>(slot % static_cast<std::size_t>(runs.runs_per_row)));
    const std::int32_t corner = runs.corner[slot];
    for (int i = 0; i < count; ++i) {
      const std::size_t sample = first + static_cast<std::size_t>(i);
      if (corner < 0) {
        offsets[sample] = runs.gathered[static_cast<std::size_t>(-1 - corner) + static_cast<std::size_t>(i)];
      } else {
        const std::uint8_t place = runs.place[sample];
        // Corner 1030 with place 71 and a stride of 100 gives back 1030 + 2 * 100 + 7 = 1237.
        offsets[sample] = static_cast<std::int32_t>(corner + (place >> kColumnBits) * stride +
                                                    (place & kColumnMask));
      }
    }
    first += static_cast<std::size_t>(count);
  }
  return offsets;
}

// Uses capacity, not size, so that memory reserved while gathered grew is counted too.
std::size_t window_runs_bytes(const WindowRuns& runs) {
  return runs.corner.capacity() * sizeof(std::int32_t) + runs.rows.capacity() +
         runs.place.capacity() + runs.gathered.capacity() * sizeof(std::int32_t);
}

bool has_window_reads() {
  // Asked once and then remembered. The list must cover every feature named in WINDOW_TARGET.
  static const bool available =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return available;
}

namespace {

// Reads every run of an output row with the reader's kernels: gathered(
// offsets, count, first sample) or in_window<height>(corner, places, first
// sample).
template <typename Reader>
WINDOW_TARGET inline void read_row_runs(const WindowRuns& runs, int row, const Reader& reader) {
  const std::size_t first_run = static_cast<std::size_t>(row) * runs.runs_per_row;
  const std::uint8_t* places = runs.place.data() + static_cast<std::size_t>(row) * runs.columns;
  // i is the column of the run's first sample; the readers add it to their row pointers for
  // weights and output.
  for (int run = 0, i = 0; run < runs.runs_per_row; ++run, i += kWindowRun) {
    const std::int32_t corner = runs.corner[first_run + run];
    if (corner < 0)
      reader.gathered(runs.gathered.data() + (-1 - corner), run_length(runs, run), i);
    else if (runs.rows[first_run + run] == kShortWindow)
      reader.template in_window<kShortWindow>(corner, places + i, i);
    else
      reader.template in_window<kTallestWindow>(corner, places + i, i);
  }
}

// Binds one luma row for read_row_runs: plane is the start of the whole plane, while weights and
// out point at the row's first sample.
struct LumaReader {
  const std::uint8_t* plane;
  std::ptrdiff_t stride;
  const std::uint16_t* weights;
  std::uint8_t* out;

  WINDOW_TARGET void gathered(const std::int32_t* offsets, int count, int i) const {
    luma_gathered(plane, stride, offsets, weights + i, count, out + i);
  }
  template <int kRows>
  WINDOW_TARGET void in_window(std::int32_t corner, const std::uint8_t* places, int i) const {
    luma_run_in_window<kRows>(plane + corner, stride, places, weights + i, out + i);
  }
};

// The chroma counterpart has no weights, as its samples are picked and not mixed. One corner
// serves both planes, so they must share their layout.
struct ChromaReader {
  const std::uint8_t* u_plane;
  const std::uint8_t* v_plane;
  std::ptrdiff_t stride;
  std::uint8_t* u;
  std::uint8_t* v;

  WINDOW_TARGET void gathered(const std::int32_t* offsets, int count, int i) const {
    chroma_gathered(u_plane, v_plane, offsets, count, u + i, v + i);
  }
  template <int kRows>
  WINDOW_TARGET void in_window(std::int32_t corner, const std::uint8_t* places, int i) const {
    chroma_run_in_window<kRows>(u_plane + corner, v_plane + corner, stride, places, u + i, v + i);
  }
};

}  // namespace

// The runs must come from this stride and from reads at least two bytes wide and two rows tall,
// since the kernel takes the right and lower neighbours as well. Exactly runs.columns bytes are
// written to out.
WINDOW_TARGET void read_luma_row_in_windows(const std::uint8_t* plane, std::ptrdiff_t stride,
                                            const WindowRuns& runs, int row,
                                            const std::uint16_t* weights, std::uint8_t* out) {
  read_row_runs(runs, row, LumaReader{plane, stride, weights, out});
}

// Single-byte reads are enough for these runs, as no neighbour is mixed in.
WINDOW_TARGET void read_chroma_row_in_windows(const std::uint8_t* u_plane,
                                              const std::uint8_t* v_plane, std::ptrdiff_t stride,
                                              const WindowRuns& runs, int row, std::uint8_t* u,
                                              std::uint8_t* v) {
  read_row_runs(runs, row, ChromaReader{u_plane, v_plane, stride, u, v});
}

}  // namespace convert
