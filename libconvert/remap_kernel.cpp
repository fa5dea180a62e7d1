// The per-frame pass over a remap table: for each output row, the grid's
// positions plus each sample's correction give the reads; then the reads
// off the grid and the cross-fades. The vector kernel pairs the source's
// rows first and then does eight samples at a time with AVX2 (one 4-byte
// read a sample); the portable one reads the source as it is with the same
// integer steps, one sample at a time.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "libconvert/remap_grid.h"
#include "libconvert/remap_table.h"
#include "stitch/dual_lens_photo_layout.h"

namespace convert {
namespace {

constexpr int kWeightOne = 256;
constexpr std::uint8_t kBlackLuma = 0;
constexpr std::uint8_t kNeutralChroma = 128;
constexpr int kLanes = 8;

bool has_avx2() {
  static const bool available = __builtin_cpu_supports("avx2") != 0;
  return available;
}

// ---- One sample at a time ----------------------------------------------

std::ptrdiff_t offset_of(std::uint32_t at, std::ptrdiff_t stride) {
  return static_cast<std::ptrdiff_t>(at >> 16) * stride + (at & 0xFFFFu);
}

// The bilinear mix, in the same integer steps as the vector code.
inline std::uint8_t mix(std::int32_t p00, std::int32_t p01, std::int32_t p10, std::int32_t p11,
                        std::int32_t fx, std::int32_t fy) {
  const std::int32_t top = p00 * (kWeightOne - fx) + p01 * fx;
  const std::int32_t bottom = p10 * (kWeightOne - fx) + p11 * fx;
  return static_cast<std::uint8_t>((top * kWeightOne + (bottom - top) * fy + 32768) >> 16);
}

inline std::uint8_t bilinear(const std::uint8_t* p, std::ptrdiff_t stride, std::int32_t fx,
                             std::int32_t fy) {
  return mix(p[0], p[1], p[stride], p[stride + 1], fx, fy);
}

inline std::uint8_t bilinear_at(const std::uint8_t* plane, std::ptrdiff_t stride,
                                std::uint32_t at, std::uint16_t weights) {
  return bilinear(plane + offset_of(at, stride), stride, weights & 0xFF, weights >> 8);
}

// Luma samples [begin, end) of a row from the grid.
void luma_grid_scalar(const RemapPlane& plane, const std::int32_t* row_nodes,
                      const std::int8_t* correction, const std::uint8_t* source,
                      std::ptrdiff_t stride, int begin, int end, std::uint8_t* out) {
  for (int column = begin; column < end; ++column) {
    const std::int8_t* c = correction + 2 * static_cast<std::ptrdiff_t>(column);
    if (c[0] == RemapPlane::kOffGrid) {
      out[column] = kBlackLuma;
      continue;
    }
    std::int32_t x = 0, y = 0;
    remap_grid::predict(row_nodes, column, plane.unit_shift, x, y);
    x += c[0];
    y += c[1];
    out[column] = bilinear(source + static_cast<std::ptrdiff_t>(y >> 8) * stride + (x >> 8),
                           stride, x & 0xFF, y & 0xFF);
  }
}

void chroma_grid_scalar(const RemapPlane& plane, const std::int32_t* row_nodes,
                        const std::int8_t* correction, const std::uint8_t* u_plane,
                        const std::uint8_t* v_plane, std::ptrdiff_t stride, int begin, int end,
                        std::uint8_t* u, std::uint8_t* v) {
  for (int column = begin; column < end; ++column) {
    const std::int8_t* c = correction + 2 * static_cast<std::ptrdiff_t>(column);
    if (c[0] == RemapPlane::kOffGrid) {
      u[column] = kNeutralChroma;
      v[column] = kNeutralChroma;
      continue;
    }
    std::int32_t x = 0, y = 0;
    remap_grid::predict(row_nodes, column, plane.unit_shift, x, y);
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y + c[1]) * stride + (x + c[0]);
    u[column] = u_plane[offset];
    v[column] = v_plane[offset];
  }
}

void luma_fade_scalar(const RemapFades& fades, std::uint32_t f, const std::uint8_t* source,
                      std::ptrdiff_t stride, std::size_t first, std::uint8_t* out) {
  std::uint8_t& sample = out[fades.index[f] - first];
  sample = stitch::cross_fade(sample, bilinear_at(source, stride, fades.at[f], fades.weights[f]),
                              fades.t[f], fades.width[f]);
}

void chroma_fade_scalar(const RemapFades& fades, std::uint32_t f, const std::uint8_t* u_plane,
                        const std::uint8_t* v_plane, std::ptrdiff_t stride, std::size_t first,
                        std::uint8_t* u, std::uint8_t* v) {
  const std::size_t column = fades.index[f] - first;
  const std::ptrdiff_t offset = offset_of(fades.at[f], stride);
  u[column] = stitch::cross_fade(u[column], u_plane[offset], fades.t[f], fades.width[f]);
  v[column] = stitch::cross_fade(v[column], v_plane[offset], fades.t[f], fades.width[f]);
}

// ---- Eight samples at a time ----------------------------------------------

// Interleaves count bytes of a and b: out[i] = a[i] | b[i] << 8.
__attribute__((target("avx2"))) void pair_bytes(const std::uint8_t* a, const std::uint8_t* b,
                                                int count, std::uint16_t* out) {
  int i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i low = _mm256_unpacklo_epi8(x, y);   // bytes 0-7 and 16-23
    const __m256i high = _mm256_unpackhi_epi8(x, y);  // bytes 8-15 and 24-31
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                        _mm256_permute2x128_si256(low, high, 0x31));
  }
  for (; i < count; ++i)
    out[i] = static_cast<std::uint16_t>(a[i] | (static_cast<unsigned>(b[i]) << 8));
}

void pair_source(const RemapTable& table, const stitch::Yuv420View& source,
                 std::uint16_t* luma_pairs, std::uint16_t* chroma_pairs) {
  const int width = table.source_width;
  for (int row = 0; row + 1 < table.source_height; ++row)
    pair_bytes(source.y + row * source.y_stride, source.y + (row + 1) * source.y_stride, width,
               luma_pairs + static_cast<std::ptrdiff_t>(row) * width);
  const int chroma_width = table.source_width / 2;
  for (int row = 0; row < table.source_height / 2; ++row)
    pair_bytes(source.u + row * source.u_stride, source.v + row * source.v_stride, chroma_width,
               chroma_pairs + static_cast<std::ptrdiff_t>(row) * chroma_width);
}

// Stores eight 32-bit lanes holding values 0..255 as eight bytes.
__attribute__((target("avx2"))) inline void store_eight(__m256i lanes, std::uint8_t* out) {
  const __m256i words = _mm256_packus_epi32(lanes, lanes);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const auto first_four = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 0));
  const auto last_four = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 4));
  std::memcpy(out, &first_four, 4);
  std::memcpy(out + 4, &last_four, 4);
}

__attribute__((target("avx2"))) inline __m256i load_eight_bytes(const std::uint8_t* in) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
}

// Four bytes at each of eight element indices of a paired plane. Eight
// plain loads: this processor's gather instruction takes longer than they
// do, and holds up the instructions behind it.
__attribute__((target("avx2"))) inline __m256i read_eight(const std::uint16_t* pairs,
                                                          __m256i index) {
  alignas(32) std::int32_t at[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  const auto word = [pairs](std::int32_t i) {
    std::int32_t value;
    std::memcpy(&value, pairs + i, sizeof value);
    return value;
  };
  const __m128i low = _mm_setr_epi32(word(at[0]), word(at[1]), word(at[2]), word(at[3]));
  const __m128i high = _mm_setr_epi32(word(at[4]), word(at[5]), word(at[6]), word(at[7]));
  return _mm256_set_m128i(high, low);
}

// Eight bilinear taps at element indices of the paired luma rows (lanes off
// `seen` give 0): one gather of the four bytes of each tap, the mix in
// 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i bilinear_eight(const std::uint16_t* pairs,
                                                              __m256i index, __m256i seen,
                                                              __m256i fx, __m256i fy) {
  // A tap's bytes: top left, bottom left, top right, bottom right. The two
  // of one row into the two 16-bit halves of its lane.
  const __m256i top_spread = _mm256_setr_epi8(0, -128, 2, -128, 4, -128, 6, -128, 8, -128, 10,
                                              -128, 12, -128, 14, -128, 0, -128, 2, -128, 4, -128,
                                              6, -128, 8, -128, 10, -128, 12, -128, 14, -128);
  const __m256i bottom_spread = _mm256_setr_epi8(1, -128, 3, -128, 5, -128, 7, -128, 9, -128, 11,
                                                 -128, 13, -128, 15, -128, 1, -128, 3, -128, 5,
                                                 -128, 7, -128, 9, -128, 11, -128, 13, -128, 15,
                                                 -128);
  const __m256i tap = _mm256_and_si256(read_eight(pairs, _mm256_and_si256(index, seen)), seen);
  const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), fx),
                                     _mm256_slli_epi32(fx, 16));
  const __m256i t = _mm256_madd_epi16(_mm256_shuffle_epi8(tap, top_spread), wx);
  const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(tap, bottom_spread), wx);
  return _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(t, 8),
                                        _mm256_mullo_epi32(_mm256_sub_epi32(b, t), fy)),
                       _mm256_set1_epi32(32768)),
      16);
}

// Eight chroma samples of both planes at element indices of the paired
// chroma planes (lanes off `seen` neutral): U in the low byte, V above.
__attribute__((target("avx2"))) inline __m256i chroma_eight(const std::uint16_t* pairs,
                                                            __m256i index, __m256i seen) {
  const __m256i neutral = _mm256_set1_epi32(kNeutralChroma | (kNeutralChroma << 8));
  return _mm256_blendv_epi8(neutral, read_eight(pairs, _mm256_and_si256(index, seen)), seen);
}

__attribute__((target("avx2"))) inline void store_chroma_eight(__m256i samples, std::uint8_t* u,
                                                               std::uint8_t* v) {
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  store_eight(_mm256_and_si256(samples, low_byte), u);
  store_eight(_mm256_and_si256(_mm256_srli_epi32(samples, 8), low_byte), v);
}

// The element index of packed positions (column | row << 16) in a paired
// plane `width` elements wide.
__attribute__((target("avx2"))) inline __m256i index_of(__m256i at, __m256i width) {
  return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(at, 16), width),
                          _mm256_and_si256(at, _mm256_set1_epi32(0xFFFF)));
}

// The positions of one cell's eight samples in the plane's unit, and which
// lanes the grid reads.
struct EightReads {
  __m256i x;
  __m256i y;
  __m256i seen;
};

// remap_grid::between and to_unit for the eight steps of a cell.
template <int kUnitShift>
__attribute__((target("avx2"))) inline __m256i between_eight(std::int32_t from, std::int32_t to) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i span = _mm256_mullo_epi32(_mm256_set1_epi32(to - from), steps);
  const __m256i fixed = _mm256_add_epi32(
      _mm256_set1_epi32(from),
      _mm256_srai_epi32(_mm256_add_epi32(span, _mm256_set1_epi32(kRemapCell / 2)),
                        remap_grid::kCellShift));
  if constexpr (kUnitShift == 0) {
    return fixed;
  } else {
    return _mm256_srai_epi32(_mm256_add_epi32(fixed, _mm256_set1_epi32(1 << (kUnitShift - 1))),
                             kUnitShift);
  }
}

template <int kUnitShift>
__attribute__((target("avx2"))) inline EightReads grid_eight(const std::int32_t* cell_nodes,
                                                            const std::int8_t* correction) {
  // dx, dy pairs: each 32-bit lane holds dx in its low half, dy in its high.
  const __m256i pairs = _mm256_cvtepi8_epi16(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(correction)));
  const __m256i dx = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
  const __m256i dy = _mm256_srai_epi32(pairs, 16);
  EightReads reads;
  reads.x = _mm256_add_epi32(between_eight<kUnitShift>(cell_nodes[0], cell_nodes[2]), dx);
  reads.y = _mm256_add_epi32(between_eight<kUnitShift>(cell_nodes[1], cell_nodes[3]), dy);
  reads.seen = _mm256_cmpgt_epi32(dx, _mm256_set1_epi32(RemapPlane::kOffGrid));
  return reads;
}

// A row eight samples at a time; its tail past the last whole cell from
// the source planes.
__attribute__((target("avx2"))) void luma_grid_avx2(const RemapPlane& plane,
                                                    const std::int32_t* row_nodes,
                                                    const std::int8_t* correction,
                                                    const std::uint16_t* pairs,
                                                    const stitch::Yuv420View& source, int begin,
                                                    int end, std::uint8_t* out) {
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  const __m256i width = _mm256_set1_epi32(plane.source_columns);
  int column = begin;
  for (; column + kLanes <= end; column += kLanes) {
    const EightReads reads =
        grid_eight<0>(row_nodes + 2 * (column >> remap_grid::kCellShift), correction + 2 * column);
    const __m256i index = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_srai_epi32(reads.y, 8), width), _mm256_srai_epi32(reads.x, 8));
    store_eight(bilinear_eight(pairs, index, reads.seen, _mm256_and_si256(reads.x, low_byte),
                               _mm256_and_si256(reads.y, low_byte)),
                out + column);
  }
  luma_grid_scalar(plane, row_nodes, correction, source.y, source.y_stride, column, end, out);
}

__attribute__((target("avx2"))) void chroma_grid_avx2(const RemapPlane& plane,
                                                      const std::int32_t* row_nodes,
                                                      const std::int8_t* correction,
                                                      const std::uint16_t* pairs,
                                                      const stitch::Yuv420View& source,
                                                      int begin, int end, std::uint8_t* u,
                                                      std::uint8_t* v) {
  const __m256i width = _mm256_set1_epi32(plane.source_columns);
  int column = begin;
  for (; column + kLanes <= end; column += kLanes) {
    const EightReads reads =
        grid_eight<8>(row_nodes + 2 * (column >> remap_grid::kCellShift), correction + 2 * column);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(reads.y, width), reads.x);
    store_chroma_eight(chroma_eight(pairs, index, reads.seen), u + column, v + column);
  }
  chroma_grid_scalar(plane, row_nodes, correction, source.u, source.v, source.u_stride, column,
                     end, u, v);
}

// Eight cross-fades of from to to, t of width: the integer rounding of
// stitch::cross_fade, divided in single precision. Exact: the dividend
// n = 2 (from (width - t) + to t) + width stays under 2^17 and the divisor
// 2 width under 2^9, so (n + 1/2) / (2 width) lies at least 2^-10 from a
// whole number, while the quotient (under 2^8) errs by less than 2^-14.
__attribute__((target("avx2"))) inline __m256i cross_fade_eight(__m256i from, __m256i to,
                                                                __m256i t, __m256i width) {
  const __m256i weighted = _mm256_add_epi32(
      _mm256_mullo_epi32(from, _mm256_sub_epi32(width, t)), _mm256_mullo_epi32(to, t));
  const __m256i dividend = _mm256_add_epi32(_mm256_slli_epi32(weighted, 1), width);
  const __m256 divisor = _mm256_cvtepi32_ps(_mm256_slli_epi32(width, 1));
  const __m256 quotient =
      _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(dividend), _mm256_set1_ps(0.5f)),
                    _mm256_div_ps(_mm256_set1_ps(1.0f), divisor));
  return _mm256_cvttps_epi32(quotient);
}

// Whether fades [f, f + 8) are eight neighbours in a row.
bool eight_in_line(const RemapFades& fades, std::uint32_t f, std::uint32_t end) {
  return f + kLanes <= end && fades.index[f + kLanes - 1] - fades.index[f] == kLanes - 1;
}

__attribute__((target("avx2"))) void luma_fades_avx2(const RemapPlane& plane, int row,
                                                     const std::uint16_t* pairs,
                                                     const stitch::Yuv420View& source,
                                                     std::size_t first, std::uint8_t* out) {
  const RemapFades& fades = plane.fades;
  const std::uint32_t end = fades.rows[static_cast<std::size_t>(row) + 1];
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  const __m256i width = _mm256_set1_epi32(plane.source_columns);
  const __m256i all = _mm256_set1_epi32(-1);
  std::uint32_t f = fades.rows[static_cast<std::size_t>(row)];
  while (f < end) {
    if (!eight_in_line(fades, f, end)) {
      luma_fade_scalar(fades, f++, source.y, source.y_stride, first, out);
      continue;
    }
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fades.at.data() + f));
    const __m256i weights = _mm256_cvtepu16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(fades.weights.data() + f)));
    const __m256i to = bilinear_eight(pairs, index_of(at, width), all,
                                      _mm256_and_si256(weights, low_byte),
                                      _mm256_srli_epi32(weights, 8));
    std::uint8_t* samples = out + (fades.index[f] - first);
    store_eight(cross_fade_eight(load_eight_bytes(samples), to, load_eight_bytes(&fades.t[f]),
                                 load_eight_bytes(&fades.width[f])),
                samples);
    f += kLanes;
  }
}

__attribute__((target("avx2"))) void chroma_fades_avx2(const RemapPlane& plane, int row,
                                                       const std::uint16_t* pairs,
                                                       const stitch::Yuv420View& source,
                                                       std::size_t first, std::uint8_t* u,
                                                       std::uint8_t* v) {
  const RemapFades& fades = plane.fades;
  const std::uint32_t end = fades.rows[static_cast<std::size_t>(row) + 1];
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  const __m256i width = _mm256_set1_epi32(plane.source_columns);
  const __m256i all = _mm256_set1_epi32(-1);
  std::uint32_t f = fades.rows[static_cast<std::size_t>(row)];
  while (f < end) {
    if (!eight_in_line(fades, f, end)) {
      chroma_fade_scalar(fades, f++, source.u, source.v, source.u_stride, first, u, v);
      continue;
    }
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fades.at.data() + f));
    const __m256i samples = chroma_eight(pairs, index_of(at, width), all);
    const __m256i t = load_eight_bytes(&fades.t[f]);
    const __m256i fade_width = load_eight_bytes(&fades.width[f]);
    const std::size_t column = fades.index[f] - first;
    store_eight(cross_fade_eight(load_eight_bytes(u + column),
                                 _mm256_and_si256(samples, low_byte), t, fade_width),
                u + column);
    store_eight(cross_fade_eight(load_eight_bytes(v + column),
                                 _mm256_and_si256(_mm256_srli_epi32(samples, 8), low_byte), t,
                                 fade_width),
                v + column);
    f += kLanes;
  }
}

// ---- Rows ----------------------------------------------------------------

// What the grid leaves to a row: its reads off the grid, then its
// cross-fades. Null pairs: one at a time.
void finish_luma_row(const RemapPlane& plane, const stitch::Yuv420View& source,
                     const std::uint16_t* pairs, int row, std::uint8_t* out) {
  const std::size_t first = static_cast<std::size_t>(row) * plane.columns;
  for (std::uint32_t e = plane.exception_rows[static_cast<std::size_t>(row)];
       e < plane.exception_rows[static_cast<std::size_t>(row) + 1]; ++e)
    out[plane.exception_index[e] - first] =
        bilinear_at(source.y, source.y_stride, plane.exception_at[e], plane.exception_weights[e]);
  if (pairs != nullptr) {
    luma_fades_avx2(plane, row, pairs, source, first, out);
    return;
  }
  for (std::uint32_t f = plane.fades.rows[static_cast<std::size_t>(row)];
       f < plane.fades.rows[static_cast<std::size_t>(row) + 1]; ++f)
    luma_fade_scalar(plane.fades, f, source.y, source.y_stride, first, out);
}

void finish_chroma_row(const RemapPlane& plane, const stitch::Yuv420View& source,
                       const std::uint16_t* pairs, int row, std::uint8_t* u, std::uint8_t* v) {
  const std::size_t first = static_cast<std::size_t>(row) * plane.columns;
  for (std::uint32_t e = plane.exception_rows[static_cast<std::size_t>(row)];
       e < plane.exception_rows[static_cast<std::size_t>(row) + 1]; ++e) {
    const std::size_t column = plane.exception_index[e] - first;
    const std::ptrdiff_t offset = offset_of(plane.exception_at[e], source.u_stride);
    u[column] = source.u[offset];
    v[column] = source.v[offset];
  }
  if (pairs != nullptr) {
    chroma_fades_avx2(plane, row, pairs, source, first, u, v);
    return;
  }
  for (std::uint32_t f = plane.fades.rows[static_cast<std::size_t>(row)];
       f < plane.fades.rows[static_cast<std::size_t>(row) + 1]; ++f)
    chroma_fade_scalar(plane.fades, f, source.u, source.v, source.u_stride, first, u, v);
}

// The portable kernel: row after row.
void remap_portable(const RemapTable& table, const stitch::Yuv420View& source,
                    const stitch::Yuv420Target& output, std::int32_t* row_nodes) {
  const RemapPlane& luma = table.luma;
  for (int row = 0; row < luma.rows; ++row) {
    std::uint8_t* out = output.y + row * output.y_stride;
    remap_grid::interpolate_row(luma, row, row_nodes);
    luma_grid_scalar(luma, row_nodes,
                     luma.correction.data() + 2 * static_cast<std::size_t>(row) * luma.columns,
                     source.y, source.y_stride, 0, luma.columns, out);
    finish_luma_row(luma, source, nullptr, row, out);
  }
  const RemapPlane& chroma = table.chroma;
  for (int row = 0; row < chroma.rows; ++row) {
    std::uint8_t* u = output.u + row * output.u_stride;
    std::uint8_t* v = output.v + row * output.v_stride;
    remap_grid::interpolate_row(chroma, row, row_nodes);
    chroma_grid_scalar(chroma, row_nodes,
                       chroma.correction.data() + 2 * static_cast<std::size_t>(row) * chroma.columns,
                       source.u, source.v, source.u_stride, 0, chroma.columns, u, v);
    finish_chroma_row(chroma, source, nullptr, row, u, v);
  }
}

// The vector kernel's grid reads go down the output in bands this many
// samples wide: the source rows that one output row of a band reads are
// read again by the next, and are still in the nearest cache then (along
// whole rows they would not be).
constexpr int kBandColumns = 64;

// The first and end node of the band [begin, end).
void band_nodes(int begin, int end, int& first_node, int& end_node) {
  first_node = begin >> remap_grid::kCellShift;
  end_node = ((end - 1) >> remap_grid::kCellShift) + 2;
}

void remap_vector(const RemapTable& table, const stitch::Yuv420View& source,
                  const stitch::Yuv420Target& output, const std::uint16_t* luma_pairs,
                  const std::uint16_t* chroma_pairs, std::int32_t* row_nodes) {
  const RemapPlane& luma = table.luma;
  for (int begin = 0; begin < luma.columns; begin += kBandColumns) {
    const int end = std::min(begin + kBandColumns, luma.columns);
    int first_node = 0, end_node = 0;
    band_nodes(begin, end, first_node, end_node);
    for (int row = 0; row < luma.rows; ++row) {
      remap_grid::interpolate_nodes(luma, row, first_node, end_node, row_nodes);
      luma_grid_avx2(luma, row_nodes,
                     luma.correction.data() + 2 * static_cast<std::size_t>(row) * luma.columns,
                     luma_pairs, source, begin, end, output.y + row * output.y_stride);
    }
  }
  const RemapPlane& chroma = table.chroma;
  for (int begin = 0; begin < chroma.columns; begin += kBandColumns) {
    const int end = std::min(begin + kBandColumns, chroma.columns);
    int first_node = 0, end_node = 0;
    band_nodes(begin, end, first_node, end_node);
    for (int row = 0; row < chroma.rows; ++row) {
      remap_grid::interpolate_nodes(chroma, row, first_node, end_node, row_nodes);
      chroma_grid_avx2(chroma, row_nodes,
                       chroma.correction.data() + 2 * static_cast<std::size_t>(row) * chroma.columns,
                       chroma_pairs, source, begin, end, output.u + row * output.u_stride,
                       output.v + row * output.v_stride);
    }
  }
  for (int row = 0; row < luma.rows; ++row)
    finish_luma_row(luma, source, luma_pairs, row, output.y + row * output.y_stride);
  for (int row = 0; row < chroma.rows; ++row)
    finish_chroma_row(chroma, source, chroma_pairs, row, output.u + row * output.u_stride,
                      output.v + row * output.v_stride);
}

// Slack after a paired plane: a 4-byte read at its last element.
constexpr std::size_t kPairSlack = 2;

std::size_t luma_pair_count(const RemapTable& table) {
  return static_cast<std::size_t>(table.source_width) * std::max(table.source_height - 1, 0) +
         kPairSlack;
}

std::size_t chroma_pair_count(const RemapTable& table) {
  return static_cast<std::size_t>(table.source_width / 2) * (table.source_height / 2) + kPairSlack;
}

}  // namespace

void prepare_scratch(const RemapTable& table, RemapScratch& scratch) {
  const std::size_t luma = luma_pair_count(table);
  const std::size_t chroma = chroma_pair_count(table);
  scratch.pairs = stitch::allocate_zeroed_pages((luma + chroma) * sizeof(std::uint16_t));
  if (!scratch.pairs) throw std::bad_alloc();
  scratch.luma_pairs = luma;
  scratch.chroma_pairs = chroma;
}

void remap_frame(const RemapTable& table, const stitch::Yuv420View& source,
                 const stitch::Yuv420Target& output, RemapScratch& scratch, RemapKernel kernel) {
  const bool vector = kernel == RemapKernel::kFastest && has_avx2();
  std::uint16_t* luma_pairs = nullptr;
  std::uint16_t* chroma_pairs = nullptr;
  if (vector) {
    if (!scratch.pairs || scratch.luma_pairs != luma_pair_count(table) ||
        scratch.chroma_pairs != chroma_pair_count(table))
      prepare_scratch(table, scratch);
    luma_pairs = reinterpret_cast<std::uint16_t*>(scratch.pairs.get());
    chroma_pairs = luma_pairs + scratch.luma_pairs;
    pair_source(table, source, luma_pairs, chroma_pairs);
  }
  // One row of interpolated nodes, for the wider (luma) plane.
  std::vector<std::int32_t> row_nodes(2 * static_cast<std::size_t>(table.luma.node_columns));
  if (vector)
    remap_vector(table, source, output, luma_pairs, chroma_pairs, row_nodes.data());
  else
    remap_portable(table, source, output, row_nodes.data());
}

}  // namespace convert
