// The remap kernels: one pass of table reads over a frame, one sample at a
// time, eight at a time with AVX2, or in source windows (window_reads.h).
// The vector code is compiled for its instructions function by function and
// runs only where the processor has them; every way gives the same bytes.
#include "libconvert/remap_table.h"

#include <immintrin.h>

#include <cstring>

#include "libconvert/remap_encoding.h"
#include "stitch/dual_lens_photo_layout.h"

namespace convert {
namespace {

using remap_encoding::kWeightOne;
using remap_encoding::offset_of;

constexpr std::uint8_t kBlackLuma = 0;
constexpr std::uint8_t kNeutralChroma = 128;

// The bilinear mix, in the same integer steps as the vector code.
inline std::uint8_t mix(std::int32_t p00, std::int32_t p01, std::int32_t p10, std::int32_t p11,
                        std::uint16_t weights) {
  const std::int32_t fx = weights & 0xFF;
  const std::int32_t fy = weights >> 8;
  const std::int32_t top = p00 * (kWeightOne - fx) + p01 * fx;
  const std::int32_t bottom = p10 * (kWeightOne - fx) + p11 * fx;
  return static_cast<std::uint8_t>((top * kWeightOne + (bottom - top) * fy + 32768) >> 16);
}

inline std::uint8_t bilinear(const std::uint8_t* p, std::ptrdiff_t stride, std::uint16_t weights) {
  return mix(p[0], p[1], p[stride], p[stride + 1], weights);
}

inline std::uint8_t bilinear(const std::uint8_t* plane, std::ptrdiff_t stride, std::uint32_t at,
                             std::uint16_t weights) {
  return bilinear(plane + offset_of(at, stride), stride, weights);
}

void luma_row_scalar(const std::uint8_t* plane, std::ptrdiff_t stride, const std::int32_t* offsets,
                     const std::uint16_t* weights, int count, std::uint8_t* out) {
  for (int i = 0; i < count; ++i)
    out[i] = offsets[i] < 0 ? kBlackLuma : bilinear(plane + offsets[i], stride, weights[i]);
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

// Four bytes at each of eight byte offsets. Eight plain loads: this
// processor's gather instruction takes longer than they do, and holds up
// the instructions behind it.
__attribute__((target("avx2"))) inline __m256i read_eight(const std::uint8_t* plane,
                                                          __m256i offset) {
  alignas(32) std::int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
  const auto word = [plane](std::int32_t i) {
    std::int32_t value;
    std::memcpy(&value, plane + i, sizeof value);
    return value;
  };
  const __m128i low = _mm_setr_epi32(word(at[0]), word(at[1]), word(at[2]), word(at[3]));
  const __m128i high = _mm_setr_epi32(word(at[4]), word(at[5]), word(at[6]), word(at[7]));
  return _mm256_set_m128i(high, low);
}

// The bilinear mix of eight taps, in the same integer steps as mix(): the
// top and bottom pairs of each tap in bytes 0 and 1 of its lane, weights
// fx | fy << 8.
__attribute__((target("avx2"))) inline __m256i mix_eight(__m256i top, __m256i bottom,
                                                         const std::uint16_t* weights) {
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  // Bytes 0 and 1 of each 32-bit lane into its two 16-bit halves.
  const __m256i spread = _mm256_setr_epi8(0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128,
                                          12, -128, 13, -128, 0, -128, 1, -128, 4, -128, 5, -128,
                                          8, -128, 9, -128, 12, -128, 13, -128);
  const __m256i w =
      _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
  const __m256i fx = _mm256_and_si256(w, low_byte);
  const __m256i fy = _mm256_srli_epi32(w, 8);
  const __m256i wx =
      _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), fx), _mm256_slli_epi32(fx, 16));
  const __m256i t = _mm256_madd_epi16(_mm256_shuffle_epi8(top, spread), wx);
  const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(bottom, spread), wx);
  return _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(t, 8),
                                        _mm256_mullo_epi32(_mm256_sub_epi32(b, t), fy)),
                       _mm256_set1_epi32(32768)),
      16);
}

// Eight taps at a time: two reads of four bytes (the top and bottom pairs
// of each tap) and the mix in 32-bit lanes. Lanes with offset -1 read
// nothing and come out black.
__attribute__((target("avx2"))) void luma_row_avx2(const std::uint8_t* plane,
                                                   std::ptrdiff_t stride,
                                                   const std::int32_t* offsets,
                                                   const std::uint16_t* weights, int count,
                                                   std::uint8_t* out) {
  const __m256i none = _mm256_set1_epi32(-1);
  const std::uint8_t* top_row = plane;
  const std::uint8_t* bottom_row = plane + stride;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
    const __m256i seen = _mm256_cmpgt_epi32(offset, none);
    // Lanes no lens sees read offset 0 and are cleared after.
    const __m256i at = _mm256_and_si256(offset, seen);
    const __m256i top = _mm256_and_si256(read_eight(top_row, at), seen);
    const __m256i bottom = _mm256_and_si256(read_eight(bottom_row, at), seen);
    store_eight(mix_eight(top, bottom, weights + i), out + i);
  }
  luma_row_scalar(plane, stride, offsets + i, weights + i, count - i, out + i);
}

bool has_avx2() {
  static const bool available = __builtin_cpu_supports("avx2") != 0;
  return available;
}

// ---- Cross-fades --------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i load_eight_bytes(const std::uint8_t* in) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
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

// The byte offsets of eight fades' reads, and whether the eight can be done
// together: neighbours in one row, with 4-byte reads spanning span_rows
// rows that stay inside a plane of `columns` x `rows`.
__attribute__((target("avx2"))) inline bool eight_fades(const RemapTable::Fades& fades,
                                                       std::uint32_t f, std::ptrdiff_t stride,
                                                       int columns, int rows, int span_rows,
                                                       __m256i& offset) {
  if (fades.index[f + 7] - fades.index[f] != 7) return false;
  const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fades.at.data() + f));
  offset = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_srli_epi32(at, 16),
                         _mm256_set1_epi32(static_cast<std::int32_t>(stride))),
      _mm256_and_si256(at, _mm256_set1_epi32(0xFFFF)));
  const std::ptrdiff_t last = (rows - 1) * stride + columns - 1;
  const std::ptrdiff_t reach = (span_rows - 1) * stride + 3;
  const __m256i past = _mm256_cmpgt_epi32(
      offset, _mm256_set1_epi32(static_cast<std::int32_t>(last - reach)));
  return _mm256_testz_si256(past, past) != 0;
}

void luma_fade(const RemapTable& table, const stitch::Yuv420View& source, std::uint32_t f,
               std::size_t first, std::uint8_t* out) {
  const RemapTable::Fades& fades = table.luma_fades;
  std::uint8_t& sample = out[fades.index[f] - first];
  sample = stitch::cross_fade(sample, bilinear(source.y, source.y_stride, fades.at[f],
                                               fades.weights[f]),
                              fades.t[f], fades.width[f]);
}

// Fades [f, end) of a luma row, eight at a time where they lie side by
// side; returns end.
__attribute__((target("avx2"))) std::uint32_t luma_fades_avx2(const RemapTable& table,
                                                             const stitch::Yuv420View& source,
                                                             std::uint32_t f, std::uint32_t end,
                                                             std::size_t first, std::uint8_t* out) {
  const RemapTable::Fades& fades = table.luma_fades;
  while (f < end) {
    __m256i offset;
    if (f + 8 > end || !eight_fades(fades, f, source.y_stride, table.source_width,
                                    table.source_height, 2, offset)) {
      luma_fade(table, source, f++, first, out);
      continue;
    }
    const __m256i top = read_eight(source.y, offset);
    const __m256i bottom = read_eight(source.y + source.y_stride, offset);
    std::uint8_t* samples = out + (fades.index[f] - first);
    store_eight(cross_fade_eight(load_eight_bytes(samples),
                                 mix_eight(top, bottom, fades.weights.data() + f),
                                 load_eight_bytes(fades.t.data() + f),
                                 load_eight_bytes(fades.width.data() + f)),
                samples);
    f += 8;
  }
  return end;
}

// The kernel a remap runs with on this processor.
enum class Reads { kWindows, kEightLanes, kOneByOne };

// The way a table's reads were bound (see bind_strides).
Reads reads_for(const RemapTable& table) {
  if (table.read_in_windows) return Reads::kWindows;
  if (table.kernel != RemapKernel::kPortable && has_avx2()) return Reads::kEightLanes;
  return Reads::kOneByOne;
}

void remap_luma_row(const RemapTable& table, const stitch::Yuv420View& source, int row,
                    Reads way, std::uint8_t* out) {
  const std::size_t first = static_cast<std::size_t>(row) * table.width;
  const RemapTable::BoundReads& reads = table.luma_reads;
  const std::uint16_t* weights = table.luma_weights.data() + first;
  if (way == Reads::kWindows)
    read_luma_row_in_windows(source.y, source.y_stride, reads.windows, row, weights, out);
  else if (way == Reads::kEightLanes)
    luma_row_avx2(source.y, source.y_stride, reads.offset.data() + first, weights, table.width,
                  out);
  else
    luma_row_scalar(source.y, source.y_stride, reads.offset.data() + first, weights, table.width,
                    out);
  const bool vector = way != Reads::kOneByOne;
  for (std::uint32_t e = reads.edge_rows[row]; e < reads.edge_rows[row + 1]; ++e) {
    const std::uint32_t index = reads.edges[e];
    out[index - first] =
        bilinear(source.y, source.y_stride, reads.edge_at[e], table.luma_weights[index]);
  }
  const RemapTable::Fades& fades = table.luma_fades;
  std::uint32_t f = fades.rows[row];
  if (vector)
    f = luma_fades_avx2(table, source, f, fades.rows[row + 1], first, out);
  for (; f < fades.rows[row + 1]; ++f) luma_fade(table, source, f, first, out);
}

inline std::uint8_t nearest(const std::uint8_t* plane, std::ptrdiff_t stride, std::uint32_t at) {
  return plane[static_cast<std::ptrdiff_t>(at >> 16) * stride + (at & 0xFFFFu)];
}

void chroma_row_scalar(const std::uint8_t* u_plane, const std::uint8_t* v_plane,
                       const std::int32_t* offsets, int count, std::uint8_t* u,
                       std::uint8_t* v) {
  for (int i = 0; i < count; ++i) {
    u[i] = offsets[i] < 0 ? kNeutralChroma : u_plane[offsets[i]];
    v[i] = offsets[i] < 0 ? kNeutralChroma : v_plane[offsets[i]];
  }
}

// Eight samples of each plane at a time, read four bytes a lane; lanes
// with offset -1 keep the neutral value.
__attribute__((target("avx2"))) void chroma_row_avx2(const std::uint8_t* u_plane,
                                                     const std::uint8_t* v_plane,
                                                     const std::int32_t* offsets, int count,
                                                     std::uint8_t* u, std::uint8_t* v) {
  const __m256i neutral = _mm256_set1_epi32(kNeutralChroma);
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  const __m256i none = _mm256_set1_epi32(-1);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
    const __m256i seen = _mm256_cmpgt_epi32(offset, none);
    const __m256i at = _mm256_and_si256(offset, seen);
    store_eight(_mm256_and_si256(_mm256_blendv_epi8(neutral, read_eight(u_plane, at), seen),
                                 low_byte),
                u + i);
    store_eight(_mm256_and_si256(_mm256_blendv_epi8(neutral, read_eight(v_plane, at), seen),
                                 low_byte),
                v + i);
  }
  chroma_row_scalar(u_plane, v_plane, offsets + i, count - i, u + i, v + i);
}

void chroma_fade(const RemapTable& table, const stitch::Yuv420View& source, std::uint32_t f,
                 std::size_t first, std::uint8_t* u, std::uint8_t* v) {
  const RemapTable::Fades& fades = table.chroma_fades;
  const std::size_t column = fades.index[f] - first;
  u[column] = stitch::cross_fade(u[column], nearest(source.u, source.u_stride, fades.at[f]),
                                 fades.t[f], fades.width[f]);
  v[column] = stitch::cross_fade(v[column], nearest(source.v, source.v_stride, fades.at[f]),
                                 fades.t[f], fades.width[f]);
}

__attribute__((target("avx2"))) std::uint32_t chroma_fades_avx2(
    const RemapTable& table, const stitch::Yuv420View& source, std::uint32_t f, std::uint32_t end,
    std::size_t first, std::uint8_t* u, std::uint8_t* v) {
  const RemapTable::Fades& fades = table.chroma_fades;
  const __m256i low_byte = _mm256_set1_epi32(0xFF);
  while (f < end) {
    __m256i offset;
    if (f + 8 > end || !eight_fades(fades, f, source.u_stride, table.source_width / 2,
                                    table.source_height / 2, 1, offset)) {
      chroma_fade(table, source, f++, first, u, v);
      continue;
    }
    const std::size_t column = fades.index[f] - first;
    const __m256i t = load_eight_bytes(fades.t.data() + f);
    const __m256i width = load_eight_bytes(fades.width.data() + f);
    store_eight(cross_fade_eight(load_eight_bytes(u + column),
                                 _mm256_and_si256(read_eight(source.u, offset), low_byte), t,
                                 width),
                u + column);
    store_eight(cross_fade_eight(load_eight_bytes(v + column),
                                 _mm256_and_si256(read_eight(source.v, offset), low_byte), t,
                                 width),
                v + column);
    f += 8;
  }
  return end;
}

void remap_chroma_row(const RemapTable& table, const stitch::Yuv420View& source, int row,
                      Reads way, std::uint8_t* u, std::uint8_t* v) {
  const int columns = table.width / 2;
  const std::size_t first = static_cast<std::size_t>(row) * columns;
  const RemapTable::BoundReads& reads = table.chroma_reads;
  if (way == Reads::kWindows)
    read_chroma_row_in_windows(source.u, source.v, source.u_stride, reads.windows, row, u, v);
  else if (way == Reads::kEightLanes)
    chroma_row_avx2(source.u, source.v, reads.offset.data() + first, columns, u, v);
  else
    chroma_row_scalar(source.u, source.v, reads.offset.data() + first, columns, u, v);
  const bool vector = way != Reads::kOneByOne;
  for (std::uint32_t e = reads.edge_rows[row]; e < reads.edge_rows[row + 1]; ++e) {
    const std::uint32_t index = reads.edges[e];
    u[index - first] = nearest(source.u, source.u_stride, reads.edge_at[e]);
    v[index - first] = nearest(source.v, source.v_stride, reads.edge_at[e]);
  }
  const RemapTable::Fades& fades = table.chroma_fades;
  std::uint32_t f = fades.rows[row];
  if (vector)
    f = chroma_fades_avx2(table, source, f, fades.rows[row + 1], first, u, v);
  for (; f < fades.rows[row + 1]; ++f) chroma_fade(table, source, f, first, u, v);
}

}  // namespace

void remap_rows(const RemapTable& table, const stitch::Yuv420View& source,
                const stitch::Yuv420Target& output, int first_pair, int end_pair) {
  const Reads way = reads_for(table);
  for (int pair = first_pair; pair < end_pair; ++pair) {
    for (int row = 2 * pair; row < 2 * pair + 2; ++row)
      remap_luma_row(table, source, row, way, output.y + row * output.y_stride);
    remap_chroma_row(table, source, pair, way, output.u + pair * output.u_stride,
                     output.v + pair * output.v_stride);
  }
}

}  // namespace convert
