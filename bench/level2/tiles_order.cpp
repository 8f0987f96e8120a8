// The tiles' access-order pass: ssbmv "L".
#include <algorithm>

#include "access_order_loads.hpp"
#include "band_access_orders.hpp"

namespace kestrun::bench {

using namespace access_order;

namespace {

// The lanes of a tile at distance d that hold band elements: read[l], the
// rows of column lane l at 0 <= d + row - l <= k.
struct tile_lanes {
  __m256i read[lanes];
};

KESTRUN_BENCH_EIGHT_LANES void find_tile_lanes(index d, index k, tile_lanes& found) {
  for (int l = 0; l < lanes; ++l) {
    found.read[l] = lanes_from_to(l - d, k - d + l);
  }
}

// The masked tiles, as the kernel masks them: the diagonal one and those
// reaching past the band (at most the farthest and the one before).
struct tile_masks {
  index k, farthest;
  tile_lanes diagonal, before_farthest, farthest_tile;

  KESTRUN_BENCH_EIGHT_LANES explicit tile_masks(index k_)
      : k(k_), farthest((k_ + lanes - 1) / lanes * lanes) {
    find_tile_lanes(0, k, diagonal);
    find_tile_lanes(farthest - lanes, k, before_farthest);
    find_tile_lanes(farthest, k, farthest_tile);
  }

  // The lanes of the tile at distance d, or nullptr for a tile all band.
  const tile_lanes* at(index d) const {
    if (d == 0) {
      return &diagonal;
    }
    if (d <= k - (lanes - 1)) {
      return nullptr;
    }
    return d == farthest ? &farthest_tile : &before_farthest;
  }
};

// Column blocks c, c+8, .. (`blocks` of them): the tiles in ascending rows,
// in each row block from the first column block to the last, each tile's
// eight columns of eight rows into eight accumulators.
template <int blocks>
KESTRUN_BENCH_EIGHT_LANES void tile_blocks(const band_array& band, const tile_masks& masks, index c,
                                           __m256 (&column_sums)[lanes]) {
  __m256 sums[lanes];
  for (int l = 0; l < lanes; ++l) {
    sums[l] = column_sums[l];
  }
  const index step = band.lda - 1;
  const index last_row = c + (blocks - 1) * lanes + masks.farthest;
  for (index r = c; r <= last_row; r += lanes) {
    for (int b = 0; b < blocks; ++b) {
      const index column = c + b * lanes;
      const index d = r - column;
      if (d < 0 || d > masks.farthest) {
        continue;
      }
      const float* rows = band.a + column * step + r;
      if (const tile_lanes* masked = masks.at(d)) {
        for (int l = 0; l < lanes; ++l, rows += step) {
          add(sums[l], _mm256_maskload_ps(rows, masked->read[l]));
        }
      } else {
        for (int l = 0; l < lanes; ++l, rows += step) {
          add(sums[l], _mm256_loadu_ps(rows));
        }
      }
    }
  }
  for (int l = 0; l < lanes; ++l) {
    column_sums[l] = sums[l];
  }
}

}  // namespace

KESTRUN_BENCH_EIGHT_LANES float tiles_order(const band_array& band, int k) {
  const tile_masks masks(k);
  const index n = band.n;
  const index end = n - masks.farthest;
  __m256 sums[lanes] = {};
  __m128 scalars[4] = {};
  index c = 0;
  for (; c + 2 * lanes <= end; c += 2 * lanes) {
    tile_blocks<2>(band, masks, c, sums);
  }
  for (; c + lanes <= end; c += lanes) {
    tile_blocks<1>(band, masks, c, sums);
  }
  for (; c < n; ++c) {
    add_scalars(band.a + c * band.lda, std::min<index>(n - 1, c + k) - c + 1, scalars);
  }
  return total(sums) + total(scalars);
}
}  // namespace kestrun::bench
