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
// (rows_order.cpp, dots_order.cpp, tiles_order.cpp, window_order.cpp), their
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

// By rows (sgbmv "N" with kl and ku; stbmv "U","N" with kl = -1, ku = k, and
// its diagonal read element by element before each block of rows): blocks of
// eight rows, four side by side, walking one band column per step, masked in
// the first and last seven steps.
float by_rows_order(const band_array& band, int kl, int ku);

// ssbmv "U": the by-rows order of the upper band without its diagonal,
// each block of rows preceded by its columns' dot products over their
// off-diagonal rows (eight columns per vector, as the dot forms read them)
// and by its diagonal.
float symmetric_by_rows_order(const band_array& band, int k);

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

// ssbmv "L": tiles of eight rows and eight columns, two column blocks side by
// side, the tiles at the band's edges masked; the last columns element by
// element.
float tiles_order(const band_array& band, int k);

// Column windows, stbmv "L","N" (solve false, upper must be false) and stbsv
// "U","N", "L","N" (solve true): groups of eight columns, each column's
// off-diagonal rows as vectors of eight rows aligned with the group's rows
// (the group's own rows element by element for the solves, its diagonal
// element by element for the product), the band of the lower solve
// prefetched four groups ahead; the columns outside the groups element by
// element.
float window_order(const band_array& band, int k, bool upper, bool solve);

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_BAND_ACCESS_ORDERS_HPP
