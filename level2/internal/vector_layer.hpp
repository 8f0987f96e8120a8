// The one vector layer of the kernels' fast paths: the lane types, the few
// operations the fast paths use on them, prefetching, and the choice of
// instruction set, made once per process. No other file names a vector
// type, an instruction, a prefetch or the processor's features.
//
// Every operation here is lane-wise IEEE single precision (no fused
// multiply-add, no reassociation), so a fast path that gives each element
// and each chain its terms in the order of the one-column loop stores that
// loop's values bit for bit, whatever the lane count and the processor.
//
//   f32x4  four lanes, portable (a GCC and Clang vector type): every build,
//          every processor.
//   f32x8  eight lanes, with lane masks mask8, in functions marked
//          KESTRUN_EIGHT_LANES. On x86 (64-bit and 32-bit) the AVX2 type and
//          instructions, run only where eight_lanes_available() says so; on
//          other processors a portable rendering of the same operations
//          (GCC and Clang vector types, masked lanes never read or written),
//          compiled so that every path builds everywhere, while the choice
//          of instruction set there is four lanes.
#ifndef KESTRUN_LEVEL2_INTERNAL_VECTOR_LAYER_HPP
#define KESTRUN_LEVEL2_INTERNAL_VECTOR_LAYER_HPP

// KESTRUN_LEVEL2_PORTABLE_LANES (a build of the tests) takes the portable
// rendering on x86 too, so that it is tested on any machine.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KESTRUN_LEVEL2_PORTABLE_LANES)
#define KESTRUN_LEVEL2_X86 1
#include <immintrin.h>
#else
#define KESTRUN_LEVEL2_X86 0
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kestrun::level2::internal {

// Four lanes.
using f32x4 = float __attribute__((vector_size(16)));

// Loads, stores and broadcasts through references: vectors passed or
// returned by value would change the calling convention in builds without
// SSE.
inline void load(f32x4& to, const float* from) { std::memcpy(&to, from, sizeof to); }

inline void store(float* to, const f32x4& from) { std::memcpy(to, &from, sizeof from); }

inline void broadcast(f32x4& to, float value) { to = f32x4{value, value, value, value}; }

// p[c] holds rows r..r+3 of column c; afterwards p[k] holds row r+k of
// columns 0..3. __builtin_shufflevector takes the lanes as constants; GCC and
// Clang both have it.
inline void transpose(f32x4 (&p)[4]) {
  const f32x4 t0 = __builtin_shufflevector(p[0], p[1], 0, 4, 1, 5);
  const f32x4 t1 = __builtin_shufflevector(p[0], p[1], 2, 6, 3, 7);
  const f32x4 t2 = __builtin_shufflevector(p[2], p[3], 0, 4, 1, 5);
  const f32x4 t3 = __builtin_shufflevector(p[2], p[3], 2, 6, 3, 7);
  p[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  p[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  p[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  p[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Eight lanes.
inline constexpr int eight_lanes = 8;

#if KESTRUN_LEVEL2_X86

using f32x8 = __m256;
// A lane mask: all bits of a lane set where it is selected, none elsewhere.
using mask8 = __m256i;

#define KESTRUN_EIGHT_LANES __attribute__((target("avx2")))

KESTRUN_EIGHT_LANES inline f32x8 load8(const float* from) { return _mm256_loadu_ps(from); }

KESTRUN_EIGHT_LANES inline void store8(float* to, f32x8 from) { _mm256_storeu_ps(to, from); }

KESTRUN_EIGHT_LANES inline f32x8 zero8() { return _mm256_setzero_ps(); }

KESTRUN_EIGHT_LANES inline f32x8 broadcast8(float value) { return _mm256_set1_ps(value); }

// *from in every lane, loaded from memory: where *from was just stored as
// part of a vector, broadcast8(*from) may become lane shuffles of that
// vector, slower than this load.
KESTRUN_EIGHT_LANES inline f32x8 broadcast8_from(const float* from) {
  return _mm256_broadcast_ss(from);
}

// a + b, a - b and a * b, lane by lane.
KESTRUN_EIGHT_LANES inline f32x8 add8(f32x8 a, f32x8 b) { return _mm256_add_ps(a, b); }
KESTRUN_EIGHT_LANES inline f32x8 sub8(f32x8 a, f32x8 b) { return _mm256_sub_ps(a, b); }
KESTRUN_EIGHT_LANES inline f32x8 mul8(f32x8 a, f32x8 b) { return _mm256_mul_ps(a, b); }

// The eight values as one vector, lane 0 first.
KESTRUN_EIGHT_LANES inline f32x8 lanes_of(float v0, float v1, float v2, float v3, float v4,
                                          float v5, float v6, float v7) {
  return _mm256_setr_ps(v0, v1, v2, v3, v4, v5, v6, v7);
}

// The lanes of `mask` read from `from`, the others +0: their elements are not
// read.
KESTRUN_EIGHT_LANES inline f32x8 masked_load8(const float* from, mask8 mask) {
  return _mm256_maskload_ps(from, mask);
}

// The lanes of `mask` stored; the other elements are not written.
KESTRUN_EIGHT_LANES inline void masked_store8(float* to, mask8 mask, f32x8 from) {
  _mm256_maskstore_ps(to, mask, from);
}

// where_set in the lanes of mask, where_clear in the others.
KESTRUN_EIGHT_LANES inline f32x8 blend(f32x8 where_clear, f32x8 where_set, mask8 mask) {
  return _mm256_blendv_ps(where_clear, where_set, _mm256_castsi256_ps(mask));
}

// v in the lanes of mask, +0 in the others.
KESTRUN_EIGHT_LANES inline f32x8 keep_lanes(f32x8 v, mask8 mask) {
  return _mm256_and_ps(v, _mm256_castsi256_ps(mask));
}

// v in the lanes outside mask, +0 in the others.
KESTRUN_EIGHT_LANES inline f32x8 keep_other_lanes(f32x8 v, mask8 mask) {
  return _mm256_andnot_ps(_mm256_castsi256_ps(mask), v);
}

// The lanes of v that equal zero (either sign).
KESTRUN_EIGHT_LANES inline mask8 zero_lanes(f32x8 v) {
  return _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_EQ_OQ));
}

// Bit l set where lane l of mask is selected.
KESTRUN_EIGHT_LANES inline int lane_bits(mask8 mask) {
  return _mm256_movemask_ps(_mm256_castsi256_ps(mask));
}

// The lanes i with first <= i <= last, as a mask.
KESTRUN_EIGHT_LANES inline mask8 lanes_between(std::int64_t first, std::int64_t last) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const int low = static_cast<int>(std::clamp<std::int64_t>(first, 0, eight_lanes));
  const int high = static_cast<int>(std::clamp<std::int64_t>(last, -1, eight_lanes - 1));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(high)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(low), lane));
  return _mm256_andnot_si256(outside, _mm256_set1_epi32(-1));
}

// Lane l of the result is lane (l - shift) mod 8 of v, 0 <= shift < 8.
KESTRUN_EIGHT_LANES inline f32x8 rotated_up(f32x8 v, int shift) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i from = _mm256_and_si256(_mm256_sub_epi32(lane, _mm256_set1_epi32(shift)),
                                        _mm256_set1_epi32(eight_lanes - 1));
  return _mm256_permutevar8x32_ps(v, from);
}

// Four elements from each of two places as one vector: low[0..3], high[0..3].
KESTRUN_EIGHT_LANES inline f32x8 load_halves(const float* low, const float* high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// p[c] holds rows r..r+3 of column c in its low half and of column c+4 in
// its high half; afterwards p[k] holds row r+k of columns 0..7: the
// transpose above, in both halves at once.
KESTRUN_EIGHT_LANES inline void transpose_halves(f32x8 (&p)[4]) {
  const f32x8 t0 = _mm256_unpacklo_ps(p[0], p[1]);
  const f32x8 t1 = _mm256_unpackhi_ps(p[0], p[1]);
  const f32x8 t2 = _mm256_unpacklo_ps(p[2], p[3]);
  const f32x8 t3 = _mm256_unpackhi_ps(p[2], p[3]);
  p[0] = _mm256_shuffle_ps(t0, t2, 0x44);
  p[1] = _mm256_shuffle_ps(t0, t2, 0xee);
  p[2] = _mm256_shuffle_ps(t1, t3, 0x44);
  p[3] = _mm256_shuffle_ps(t1, t3, 0xee);
}

// The low halves of a and b (low_halves), or their high halves, as one
// vector, a's first.
KESTRUN_EIGHT_LANES inline f32x8 low_halves(f32x8 a, f32x8 b) {
  return _mm256_permute2f128_ps(a, b, 0x20);
}
KESTRUN_EIGHT_LANES inline f32x8 high_halves(f32x8 a, f32x8 b) {
  return _mm256_permute2f128_ps(a, b, 0x31);
}

// -v lane by lane, exactly: the sign bit flipped (0 - v would give +0 for
// +0, not -0).
KESTRUN_EIGHT_LANES inline f32x8 negated(f32x8 v) {
  return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f));
}

#else  // not x86: the portable rendering of the eight-lane operations

using f32x8 = float __attribute__((vector_size(32)));
using mask8 = std::int32_t __attribute__((vector_size(32)));
using bits8 = std::uint32_t __attribute__((vector_size(32)));

#define KESTRUN_EIGHT_LANES

inline f32x8 load8(const float* from) {
  f32x8 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void store8(float* to, f32x8 from) { std::memcpy(to, &from, sizeof from); }

inline f32x8 zero8() { return f32x8{}; }

inline f32x8 broadcast8(float value) {
  return f32x8{value, value, value, value, value, value, value, value};
}

inline f32x8 broadcast8_from(const float* from) { return broadcast8(*from); }

inline f32x8 add8(f32x8 a, f32x8 b) { return a + b; }
inline f32x8 sub8(f32x8 a, f32x8 b) { return a - b; }
inline f32x8 mul8(f32x8 a, f32x8 b) { return a * b; }

inline f32x8 lanes_of(float v0, float v1, float v2, float v3, float v4, float v5, float v6,
                      float v7) {
  return f32x8{v0, v1, v2, v3, v4, v5, v6, v7};
}

inline f32x8 masked_load8(const float* from, mask8 mask) {
  f32x8 v{};
  for (int l = 0; l < eight_lanes; ++l) {
    if (mask[l] != 0) {
      v[l] = from[l];
    }
  }
  return v;
}

inline void masked_store8(float* to, mask8 mask, f32x8 from) {
  for (int l = 0; l < eight_lanes; ++l) {
    if (mask[l] != 0) {
      to[l] = from[l];
    }
  }
}

inline bits8 bits_of(f32x8 v) {
  bits8 b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline f32x8 floats_of(bits8 b) {
  f32x8 v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

inline f32x8 blend(f32x8 where_clear, f32x8 where_set, mask8 mask) {
  const bits8 m = reinterpret_cast<const bits8&>(mask);
  return floats_of((bits_of(where_clear) & ~m) | (bits_of(where_set) & m));
}

inline f32x8 keep_lanes(f32x8 v, mask8 mask) {
  return floats_of(bits_of(v) & reinterpret_cast<const bits8&>(mask));
}

inline f32x8 keep_other_lanes(f32x8 v, mask8 mask) {
  return floats_of(bits_of(v) & ~reinterpret_cast<const bits8&>(mask));
}

inline mask8 zero_lanes(f32x8 v) {
  const bits8 magnitude = bits_of(v) & 0x7fffffffU;
  mask8 m{};
  for (int l = 0; l < eight_lanes; ++l) {
    m[l] = magnitude[l] == 0 ? -1 : 0;
  }
  return m;
}

inline int lane_bits(mask8 mask) {
  int bits = 0;
  for (int l = 0; l < eight_lanes; ++l) {
    bits |= mask[l] != 0 ? 1 << l : 0;
  }
  return bits;
}

inline mask8 lanes_between(std::int64_t first, std::int64_t last) {
  mask8 m{};
  for (int l = 0; l < eight_lanes; ++l) {
    m[l] = first <= l && l <= last ? -1 : 0;
  }
  return m;
}

inline f32x8 rotated_up(f32x8 v, int shift) {
  f32x8 r;
  for (int l = 0; l < eight_lanes; ++l) {
    r[l] = v[(l - shift) & (eight_lanes - 1)];
  }
  return r;
}

inline f32x8 load_halves(const float* low, const float* high) {
  f32x8 v;
  std::memcpy(&v, low, 4 * sizeof(float));
  std::memcpy(reinterpret_cast<float*>(&v) + 4, high, 4 * sizeof(float));
  return v;
}

inline void transpose_halves(f32x8 (&p)[4]) {
  const f32x8 t0 = __builtin_shufflevector(p[0], p[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t1 = __builtin_shufflevector(p[0], p[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const f32x8 t2 = __builtin_shufflevector(p[2], p[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const f32x8 t3 = __builtin_shufflevector(p[2], p[3], 2, 10, 3, 11, 6, 14, 7, 15);
  p[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  p[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  p[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  p[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

inline f32x8 low_halves(f32x8 a, f32x8 b) {
  return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
inline f32x8 high_halves(f32x8 a, f32x8 b) {
  return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

inline f32x8 negated(f32x8 v) {
  const std::uint32_t sign = 0x80000000U;
  return floats_of(bits_of(v) ^ bits8{sign, sign, sign, sign, sign, sign, sign, sign});
}

#endif  // KESTRUN_LEVEL2_X86

// p[l] holds lanes 0..7 of row l of an 8-by-8 block; afterwards p[m] holds
// lane m of rows 0..7: two transposes in halves, then the halves exchanged.
KESTRUN_EIGHT_LANES inline void transpose_eight(f32x8 (&p)[eight_lanes]) {
  f32x8 low[4] = {p[0], p[1], p[2], p[3]};
  f32x8 high[4] = {p[4], p[5], p[6], p[7]};
  transpose_halves(low);
  transpose_halves(high);
  for (int k = 0; k < 4; ++k) {
    p[k] = low_halves(low[k], high[k]);
    p[k + 4] = high_halves(low[k], high[k]);
  }
}

// Asks for the cache line holding `address` ahead of its use (for reading,
// into every level of cache).
inline void prefetch(const float* address) { __builtin_prefetch(address, 0, 3); }

// The choice of instruction set, made on the first call and kept for the
// process: eight lanes where the processor is x86 with AVX2 (and the build
// does not restrict itself to four lanes, as the tests' build of the
// four-lane paths does), else four.
inline bool eight_lanes_available() {
#if defined(KESTRUN_LEVEL2_FOUR_LANES_ONLY) || !KESTRUN_LEVEL2_X86
  return false;
#else
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#endif
}

// Whether the eight-lane operations run at all on this processor: on x86
// where it has AVX2 (also in the four-lane build), elsewhere always, in
// their portable rendering. The tests run every eight-lane path where this
// holds.
inline bool eight_lanes_runnable() {
#if KESTRUN_LEVEL2_X86
  static const bool runnable = __builtin_cpu_supports("avx2");
  return runnable;
#else
  return true;
#endif
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_VECTOR_LAYER_HPP
