// The one vector layer of the kernels' fast paths: the lane types, the few
// operations the fast paths use on them, and the choice of instruction set,
// made once per process.
//
// Every operation here is lane-wise IEEE single precision (no fused
// multiply-add, no reassociation), so a fast path that gives each element
// and each chain its terms in the order of the one-column loop stores that
// loop's values bit for bit, whatever the lane count.
//
//   f32x4  four lanes, portable (a GCC and Clang vector type): every build,
//          every processor.
//   f32x8  eight lanes, AVX2, in functions marked KESTRUN_EIGHT_LANES; run
//          only where eight_lanes_available() says so.
//
// The library is built for x86 processors (64-bit and 32-bit); both lane
// types are compiled in every build, so no path has a stand-in.
#ifndef KESTRUN_LEVEL2_INTERNAL_VECTOR_LAYER_HPP
#define KESTRUN_LEVEL2_INTERNAL_VECTOR_LAYER_HPP

#include <immintrin.h>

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
using f32x8 = __m256;
inline constexpr int eight_lanes = 8;

#define KESTRUN_EIGHT_LANES __attribute__((target("avx2")))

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

// p[l] holds lanes 0..7 of row l of an 8-by-8 block; afterwards p[m] holds
// lane m of rows 0..7: two transposes in halves, then the halves exchanged.
KESTRUN_EIGHT_LANES inline void transpose_eight(f32x8 (&p)[eight_lanes]) {
  f32x8 low[4] = {p[0], p[1], p[2], p[3]};
  f32x8 high[4] = {p[4], p[5], p[6], p[7]};
  transpose_halves(low);
  transpose_halves(high);
  for (int k = 0; k < 4; ++k) {
    p[k] = _mm256_permute2f128_ps(low[k], high[k], 0x20);
    p[k + 4] = _mm256_permute2f128_ps(low[k], high[k], 0x31);
  }
}

// -v lane by lane, exactly: the sign bit flipped (0 - v would give +0 for
// +0, not -0).
KESTRUN_EIGHT_LANES inline f32x8 negated(f32x8 v) {
  return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f));
}

// The lanes i with first <= i <= last, as a mask (all bits set).
KESTRUN_EIGHT_LANES inline __m256i lanes_between(std::int64_t first, std::int64_t last) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const int low = static_cast<int>(std::clamp<std::int64_t>(first, 0, eight_lanes));
  const int high = static_cast<int>(std::clamp<std::int64_t>(last, -1, eight_lanes - 1));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(high)),
                                          _mm256_cmpgt_epi32(_mm256_set1_epi32(low), lane));
  return _mm256_andnot_si256(outside, _mm256_set1_epi32(-1));
}

// Four elements from each of two places as one vector: low[0..3], high[0..3].
KESTRUN_EIGHT_LANES inline f32x8 load_halves(const float* low, const float* high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// The choice of instruction set, made on the first call and kept for the
// process: eight lanes where the processor has AVX2 (and the build does not
// restrict itself to four lanes, as the tests' build of the four-lane paths
// does), else four.
inline bool eight_lanes_available() {
#if defined(KESTRUN_LEVEL2_FOUR_LANES_ONLY)
  return false;
#else
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#endif
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_VECTOR_LAYER_HPP
