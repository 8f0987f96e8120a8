// The symmetric band product ssbmv "L" with unit increments, by tiles of
// eight rows and eight columns with 256-bit vectors (the vector layer's
// f32x8), for processors with AVX2. Each element of the band is read once and
// serves both of its terms: temp1(c)*a(r, c) for y(r) and a(r, c)*x(r) for
// temp2(c).
//
// The one-column loop gives each y(r) and each temp2(c) its terms in a fixed
// order: y(r) takes the columns in ascending order, temp2(c) the rows in
// ascending order. Taking the columns in blocks of eight, and each block's
// tiles in ascending rows, keeps both orders: within a tile, the vector of a
// column's eight rows adds its terms to the eight y elements (lanes are rows,
// one column after the other), and the tile's products with x, turned 8 by 8,
// add theirs to the eight temp2 chains (lanes are columns, one row after the
// other). Every operation is lane-wise IEEE single precision, so each y and
// temp2 value is the one-column loop's, bit for bit. After a block, y holds
// what the one-column loop holds after the block's last column, so the
// columns that do not fill a block go through that loop.
//
// Tile (r, c) at distance d = r - c (a multiple of eight) holds band elements
// only where 0 <= d + (row lane - column lane) <= k; the tiles with
// 8 <= d <= k - 7 are all band, the others are masked: lanes outside the band
// are not read and take no term.
#ifndef KESTRUN_LEVEL2_INTERNAL_SYMMETRIC_BAND_TILES_HPP
#define KESTRUN_LEVEL2_INTERNAL_SYMMETRIC_BAND_TILES_HPP

#include <algorithm>

#include "level2/internal/storage.hpp"
#include "level2/internal/vector_layer.hpp"

namespace kestrun::level2::internal {

namespace symmetric_tiles_detail {

// The lanes of a tile at distance d that hold band elements, element (row
// lane m, column lane l) lying at e = d + m - l from the diagonal: read[l],
// the row lanes of column lane l with 0 <= e <= k, which take a row term;
// columns[m], the column lanes of row lane m with 1 <= e <= k, which take a
// dot-product term (off the diagonal).
struct tile_lanes {
  mask8 read[eight_lanes], columns[eight_lanes];
};

KESTRUN_EIGHT_LANES inline void find_tile_lanes(index d, index k, tile_lanes& lanes) {
  for (int l = 0; l < eight_lanes; ++l) {
    lanes.read[l] = lanes_between(l - d, k - d + l);
    lanes.columns[l] = lanes_between(d + l - k, d + l - 1);
  }
}

// Distance of the farthest tile of a column block.
inline index farthest_tile(index k) { return (k + eight_lanes - 1) / eight_lanes * eight_lanes; }

// The lanes of the masked tiles: the diagonal one and those with d > k-7,
// of which there are at most two, the farthest and the one before.
struct band_lanes {
  index k;
  tile_lanes diagonal, before_farthest, farthest;

  KESTRUN_EIGHT_LANES explicit band_lanes(index k_) : k(k_) {
    find_tile_lanes(0, k, diagonal);
    find_tile_lanes(farthest_tile(k) - eight_lanes, k, before_farthest);
    find_tile_lanes(farthest_tile(k), k, farthest);
  }

  // The lanes of the tile at distance d, or nullptr for a tile all band.
  const tile_lanes* at(index d) const {
    if (d == 0) {
      return &diagonal;
    }
    if (d <= k - (eight_lanes - 1)) {
      return nullptr;
    }
    return d == farthest_tile(k) ? &farthest : &before_farthest;
  }
};

// Tile (r, c) of the lower band (kl = k, ku = 0: element (r, c) at
// a[c*(lda-1) + r]): v[l] := rows r .. r+7 of column c+l (masked: only the
// band's elements are read, the others are zero); y(r ..) := y(r ..) +
// temp1(c+l)*v[l], l ascending; dots (columns c .. c+7) := dots +
// a(r+m, c..)*x(r+m), m ascending.
template <bool masked>
KESTRUN_EIGHT_LANES inline void add_tile(const general_band& band, const tile_lanes* lanes, index r,
                                         index c, const float* temp1, const float* x, float* y,
                                         f32x8& dots) {
  const index step = band.lda - 1;
  const float* rows = band.a + c * step + r;
  f32x8 v[eight_lanes];
  f32x8 sums = load8(y + r);
  for (int l = 0; l < eight_lanes; ++l, rows += step) {
    v[l] = masked ? masked_load8(rows, lanes->read[l]) : load8(rows);
    const f32x8 terms = mul8(broadcast8_from(temp1 + l), v[l]);
    if constexpr (masked) {
      sums = blend(sums, add8(sums, terms), lanes->read[l]);
    } else {
      sums = add8(sums, terms);
    }
  }
  store8(y + r, sums);
  const f32x8 xs = load8(x + r);
  for (int l = 0; l < eight_lanes; ++l) {
    v[l] = mul8(v[l], xs);
  }
  transpose_eight(v);
  for (int m = 0; m < eight_lanes; ++m) {
    if constexpr (masked) {
      dots = blend(dots, add8(dots, v[m]), lanes->columns[m]);
    } else {
      dots = add8(dots, v[m]);
    }
  }
}

// Column blocks c, c+8, .. (`blocks` of them) side by side, so that their
// dot-product chains overlap: the tiles go in ascending rows, and in each
// row block from the first column block to the last, which keeps the order
// of both kinds of term: the diagonal tile (the rows' diagonal terms after
// the earlier columns' terms), the tiles below, then each block's
// y(c ..) + alpha*temp2.
template <int blocks>
KESTRUN_EIGHT_LANES inline void add_blocks(const general_band& band, const band_lanes& lanes,
                                           float alpha, const float* x, float* y, index c) {
  const f32x8 alphas = broadcast8(alpha);
  float temp1[blocks][eight_lanes];
  f32x8 dots[blocks];
  for (int b = 0; b < blocks; ++b) {
    store8(temp1[b], mul8(alphas, load8(x + c + b * eight_lanes)));
    dots[b] = zero8();
  }
  const index farthest = farthest_tile(band.kl);
  const index last_row = c + (blocks - 1) * eight_lanes + farthest;
  for (index r = c; r <= last_row; r += eight_lanes) {
#pragma GCC unroll 4
    for (int b = 0; b < blocks; ++b) {
      const index column = c + b * eight_lanes;
      const index d = r - column;
      if (d < 0 || d > farthest) {
        continue;
      }
      const tile_lanes* masked = lanes.at(d);
      if (masked) {
        add_tile<true>(band, masked, r, column, temp1[b], x, y, dots[b]);
      } else {
        add_tile<false>(band, nullptr, r, column, temp1[b], x, y, dots[b]);
      }
    }
  }
  for (int b = 0; b < blocks; ++b) {
    float* y_c = y + c + b * eight_lanes;
    store8(y_c, add8(load8(y_c), mul8(alphas, dots[b])));
  }
}

KESTRUN_EIGHT_LANES inline index add_band_blocks(const general_band& band, float alpha,
                                                 const float* x, float* y) {
  const band_lanes lanes(band.kl);
  // Column blocks c with c+8 <= end: their tiles reach row c+7+farthest.
  const index end = band.n - farthest_tile(band.kl);
  index c = 0;
  for (; c + 2 * eight_lanes <= end; c += 2 * eight_lanes) {
    add_blocks<2>(band, lanes, alpha, x, y, c);
  }
  for (; c + eight_lanes <= end; c += eight_lanes) {
    add_blocks<1>(band, lanes, alpha, x, y, c);
  }
  return c;
}

}  // namespace symmetric_tiles_detail

// y := y + alpha*A*x for the first columns of a lower symmetric band matrix of
// order n with k off-diagonals (diagonal in array row 0), unit increments,
// after the beta pass: y afterwards holds what the one-column loop holds after
// those columns. Returns their number, a multiple of eight: the blocks of
// eight columns whose tiles lie inside the matrix (none for a band as wide
// as the matrix).
inline index symmetric_lower_band_tiles(int n, int k, float alpha, const float* a, int lda,
                                        const float* x, float* y) {
  return symmetric_tiles_detail::add_band_blocks({a, n, n, k, 0, lda}, alpha, x, y);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_SYMMETRIC_BAND_TILES_HPP
