// Access-order baselines of the band kernels' eight-lane paths: passes that
// read a band array as one kernel path reads it and do nothing else.
//
// Each pass loads the band array of one call in the order, and with the
// vector width and lane masks, of one path (level2/README.md, "Band kernels
// with eight lanes"), and adds every loaded vector (every loaded scalar,
// where the path reads scalars) into one of several independent
// accumulators: no multiplication, no blend, no store, no chain beyond one
// addition per accumulator and load. A kernel that runs near its pass is
// bound by the order in which it reads the band (from memory: the lines in
// flight; in cache: the loads per element); a kernel far below it, by its
// arithmetic and the dependences between its operations.
//
// The band array of order n: column j (from 0) at a + j*lda, lda >= the
// band's rows, as the kernels store it (general band: kl sub- and ku
// super-diagonals, element (i, j) at a[j*lda + ku + i - j]; upper triangular
// or symmetric band: diagonal in array row k; lower: in array row 0).
// Every pass needs AVX2 (eight_lane_orders_available()) and returns the sum
// of its accumulators, for the caller to keep. One source per path family
// (dots_order.cpp, window_order.cpp), their
// common loads in access_order_loads.hpp.
#ifndef KESTRUN_BENCH_LEVEL2_BAND_ACCESS_ORDERS_HPP
#define KESTRUN_BENCH_LEVEL2_BAND_ACCESS_ORDERS_HPP

namespace kestrun::bench {

struct band_array {
  const float* a;
  int n;
  int lda;
};

// Whether this processor runs the passes (and the kernels their eight-lane paths).
inline bool eight_lane_orders_available() { return __builtin_cpu_supports("avx2"); }

// Dot forms, sgbmv "T": sixteen columns at a time, each four band rows
// loaded as two 4-by-4 blocks of four-element halves; the columns near the
// matrix's ends element by element.
float general_dots_order(const band_array& band, int kl, int ku);

// Dot forms, stbmv "T" (solve false: sixteen columns at a time, upper band
// rows descending from the last column down, lower ascending from the first
// up) and stbsv "T" (solve true: eight columns at a time, all band rows but
// the last seven before the diagonal as dot products, those seven and the
// diagonal element by element).
float triangular_dots_order(const band_array& band, int k, bool upper, bool solve);

// Column windows, stbmv "N" (solve false) and stbsv "N" (solve true):
// groups of eight columns, each column's off-diagonal rows as vectors of
// eight rows aligned with the group's rows (the group's own rows element by
// element for the solves, its diagonal element by element for the product),
// the band prefetched four groups ahead where the columns ascend; the
// columns outside the groups element by element.
float window_order(const band_array& band, int k, bool upper, bool solve);

// Product windows over y: sgbmv "N" (the window of groups of eight columns,
// each column's rows as vectors of eight rows from the group's first minus
// ku, masked at the band's edges) and ssbmv (the same over the off-diagonal
// rows, each group's columns first read as the dot forms read them and its
// diagonal element by element); the band prefetched four groups ahead, the
// columns outside the groups element by element.
float general_window_order(const band_array& band, int kl, int ku);
float symmetric_window_order(const band_array& band, int k, bool upper);

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_BAND_ACCESS_ORDERS_HPP
