// Every threshold and tuning constant of the kernels' paths, each defined
// once, with the benchmark that sets it. The plan (path_plan.hpp) reads the
// band widths; the paths read their block sizes and prefetch distances.
// None of them changes a result: every path stores the plain loops' values
// bit for bit, so these constants decide speed only.
//
// Benchmarks (bench/level2):
//   band widths  kestrun_level2_band_width_bench: every band path against
//                the four-lane path of the same call, k = 0 .. 8, 32, 64,
//                65, 128, 255, 256, 383, 384 at order 4096.
//   kernels      kestrun_level2_bench: the kernels against a read loop at
//                orders 64, 4096 and 2^20.
//   threads      kestrun_level2_thread_bench: every kernel at 1, 2, 4, 8
//                and all threads beside a read loop with as many threads.
#ifndef KESTRUN_LEVEL2_INTERNAL_PATH_THRESHOLDS_HPP
#define KESTRUN_LEVEL2_INTERNAL_PATH_THRESHOLDS_HPP

#include <cstdint>

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// The walks (by rows, dot forms, tiles) take one band column per step, lda
// elements further on; with hundreds of band columns the steps keep landing
// on other pages and the walk falls behind the four-lane paths, which go
// down one column at a time. Most band columns (kl + ku + 1 of sgbmv, k + 1
// of ssbmv) a general or symmetric walk takes; set by: band widths.
inline constexpr index band_walk_columns_most = 256;
// The same for the triangular kernels (k + 1), which do less work per
// element; set by: band widths.
inline constexpr index triangular_band_walk_columns_most = 384;
// sgbmv "T" and ssbmv on wider bands take the dot sweeps: the four-lane
// sweeps whose band dots of eight columns go in one eight-lane vector.

// Built by Clang, or for 32-bit x86, the walks by rows and the tiles fall
// behind the four-lane paths when their band comes from memory and has at
// least walk_from_memory_off_diagonals_fewest off-diagonals (up to 1.7
// times the four-lane time at order 10^5 and 65 to 200 off-diagonals),
// while they stay ahead in cache. They then take bands of at most
// walk_band_bytes_most bytes; set by: band widths, orders 4096 and 10^5.
inline constexpr index walk_from_memory_off_diagonals_fewest = 65;
#if defined(__clang__) || defined(__i386__)
inline constexpr index walk_band_bytes_most = index{8} << 20;
#else
inline constexpr index walk_band_bytes_most = PTRDIFF_MAX;
#endif

// The column windows serve bands of this many off-diagonals (kl + ku of
// sgbmv, k of the others) and their group of eight columns reaches all of
// its own rows; set by: band widths.
inline constexpr index window_off_diagonals_fewest = 8;
inline constexpr index window_off_diagonals_most = 64;

// stbmv "U","N" by rows: fewest off-diagonals where it outruns the
// four-lane path (below, the row blocks' start costs more than the band's
// few terms); set by: band widths.
inline constexpr index upper_product_rows_fewest_off_diagonals = 2;

// ssbmv "L" by tiles: fewest off-diagonals where the tiles outrun the
// four-lane sweeps. The 32-bit builds pass vectors through memory more
// often and need wider bands; set by: band widths.
#if defined(__i386__)
inline constexpr index lower_tiles_fewest_off_diagonals = 4;
#else
inline constexpr index lower_tiles_fewest_off_diagonals = 0;
#endif

// Columns swept together by the four-lane loops of the general and
// symmetric products (chains enough to hide the additions' latency), and by
// sgbmv's column form (band columns are short: fewer at once leave fewer
// rows outside the common ones); set by: kernels.
inline constexpr int columns_per_sweep = 8;
inline constexpr int band_columns_per_sweep = 4;

// The triangular "N" forms take columns of at least this many rows eight
// at a time; shorter ones (narrow bands) go one at a time, since the rows at
// a block's edges, element by element, cost more than the shared rows gain;
// set by: kernels.
inline constexpr index blocked_column_length = 64;

// The column windows with ascending columns prefetch the band this many
// groups of eight columns ahead, one request per cache line of this many
// floats; set by: kernels (order 2^20, from memory).
inline constexpr index prefetch_groups = 4;
inline constexpr index line_floats = 16;

// Threads: a call splits only when it stores or reads at least
// threaded_elements_fewest matrix elements, and into at most one piece per
// piece_elements_fewest of them (a thread's start and the pieces' ends cost
// more than a smaller piece saves); set by: threads.
inline constexpr index threaded_elements_fewest = index{1} << 18;
inline constexpr index piece_elements_fewest = index{1} << 16;

// ssymv, ssbmv, sspmv: a split call reads the stored triangle twice (the
// dot phase, then the column terms, symmetric_phases.hpp), so it splits
// only into at least symmetric_pieces_fewest pieces: two threads reading
// twice as much save nothing (ssymv order 8192: 15.2 ms "U", 14.4 ms "L"
// in two pieces, 13.5 and 14.1 ms on one thread); set by: threads.
inline constexpr int symmetric_pieces_fewest = 3;
// The same reading twice makes small symmetric calls lose: they split only
// from symmetric_elements_fewest stored elements (ssymv order 1024, 4
// threads: 0.121 ms "U", 0.091 ms "L" against 0.080 and 0.075 ms on one
// thread; order 1448: 0.078 and 0.090 ms against 0.158 and 0.165 ms); set
// by: threads.
inline constexpr index symmetric_elements_fewest = index{1} << 20;
// ssbmv splits only bands of at least symmetric_band_off_diagonals_fewest
// off-diagonals: on narrower ones (the window's and below) the one-thread
// paths read the band once at several times the phases' speed per element
// (order 2^21, k = 64: one thread 29.2 ms "U", 26.7 ms "L", 4 threads split
// 28.2 and 53.3 ms; order 2^20, k = 127: one thread 62.7 and 63.8 ms, 4
// threads split 53.4 and 36.6 ms, 15 threads 26.8 and 27.9 ms); set by:
// threads.
inline constexpr index symmetric_band_off_diagonals_fewest = window_off_diagonals_most + 1;

// The "N" forms of a split triangular product update, outside each slice's
// diagonal block, columns as short as the slice; their column updates
// prefetch the slice's rows of the column this many columns ahead, where the
// processor's own prefetching, starting anew at every column, lags (strmv
// "N" at order 8192, 15 pieces one after the other on one thread: 10.5 ms
// against 11.7 to 12.9 ms without); set by: threads.
inline constexpr index split_prefetch_columns = 16;

// The split solves (blocked_substitution.hpp): columns per diagonal block.
// The blocks run one after the other on the calling thread, a fraction
// block / n of the work of order n, and every block stops the threads once:
// a call of order n takes blocks of n / solve_blocks columns, at least
// solve_block_columns_fewest and at most solve_block_columns_most (on a
// loaded machine each stop waits for the slowest thread, so fewer stops
// keep a split call ahead of one thread). A block's off-chain part in a
// band has about k times the block's columns, below the call threshold
// (threaded_elements_fewest) unless the band is wide: bands of fewer than
// solve_band_off_diagonals_fewest off-diagonals stay on one thread; wider
// ones take blocks of k / solve_band_block_fraction columns, within the same
// limits. Set by: threads (strsv at order 8192, stbsv at k = 128 to 4096).
inline constexpr index solve_blocks = 8;
inline constexpr index solve_block_columns_fewest = 256;
inline constexpr index solve_block_columns_most = 1024;
inline constexpr index solve_band_off_diagonals_fewest = 2048;
inline constexpr index solve_band_block_fraction = 8;

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_PATH_THRESHOLDS_HPP
