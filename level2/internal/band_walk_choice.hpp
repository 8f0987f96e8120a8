// When the eight-lane band paths that walk a band across its columns serve:
// by rows (band_rows_wide.hpp), the dot forms (shifted_dots_wide.hpp) and the
// tiles (symmetric_band_tiles.hpp).
//
// Those paths take one band column per step, lda elements further on, so a
// block of rows touches every band column of its rows before it moves on.
// With a few dozen band columns the lines and pages of a walk stay at hand;
// with hundreds, the steps keep landing on other pages and the walk waits on
// memory and address translation. The four-lane paths go down a column at a
// time and do not. Measured at order 4096 (AVX2, fastest of fifteen calls,
// microseconds, four-lane path / walk, on the same band of k off-diagonals;
// sgbmv with k sub- and k super-diagonals, 2k+1 columns; the others k+1):
//
//   k                    256       320       384       448       511      1024
//   sgbmv "N"        300/ 732  372/1058  590/1590  715/1230  936/1560 1884/9118
//   ssbmv "U"        238/ 305  288/ 332  351/ 469  415/ 491  455/ 882 1254/4212
//   stbmv "U","N"    183/ 125  203/ 121  235/ 189  271/ 194  286/ 556  726/2722
//   stbmv "U","T"    191/ 142  227/ 179  262/ 223  307/ 269  355/ 361  857/1670
//
// So the general and symmetric walks serve bands of at most 256 columns, and
// the triangular ones, which do less work per element, at most 384; wider
// bands take the four-lane paths, whose results are the same bit for bit.
#ifndef KESTRUN_LEVEL2_INTERNAL_BAND_WALK_CHOICE_HPP
#define KESTRUN_LEVEL2_INTERNAL_BAND_WALK_CHOICE_HPP

#include "level2/internal/storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

inline constexpr index band_walk_columns_most = 256;
inline constexpr index triangular_band_walk_columns_most = 384;

// Whether an eight-lane walk serves a band of `band_columns` columns
// (kl + ku + 1 of a general band, k + 1 of a symmetric or triangular one),
// `most` at the most.
inline bool band_walk_serves(index band_columns, index most) {
  return band_columns <= most && eight_lanes_available();
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BAND_WALK_CHOICE_HPP
