// Two band paths of the level2 kernels rendered with Google Highway, for
// highway_comparison_bench: sgbmv "N" by rows of eight and stbmv "L","N" by a
// window of column groups, the loops of level2/internal/band_rows_wide.hpp
// and level2/internal/band_columns_wide.hpp step for step, with Highway's
// operations for its AVX2 target (Add, Sub and Mul lane by lane, no MulAdd;
// MaskedLoad, BlendedStore, IfThenElse and IfThenElseZero at the band's
// edges, so that no element outside the band is read). Each stores what the
// kernel stores, bit for bit.
#ifndef KESTRUN_BENCH_LEVEL2_HIGHWAY_BAND_PATHS_HPP
#define KESTRUN_BENCH_LEVEL2_HIGHWAY_BAND_PATHS_HPP

namespace kestrun::bench {

// Whether this processor runs Highway's AVX2 target.
bool highway_band_paths_available();

// y := beta*y + alpha*A*x, A m-by-n in band storage with kl sub- and ku
// super-diagonals (element (r, c), from 0, at a[c*lda + ku + r - c]), unit
// increments, alpha != 0 and beta neither 0 nor 1: the work of sgbmv_ "N" on
// such a call.
void highway_general_band_product(int m, int n, int kl, int ku, float alpha, const float* a,
                                  int lda, const float* x, float beta, float* y);

// x := A*x in place, A lower triangular of order n with 8 <= k <= 64
// off-diagonals in band storage (element (i, c), from 0, at
// a[c*lda + i - c]), unit increment: the work of stbmv_ "L","N".
void highway_lower_band_product(int n, int k, const float* a, int lda, float* x,
                                bool unit_diagonal);

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_HIGHWAY_BAND_PATHS_HPP
