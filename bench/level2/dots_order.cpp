// The dot forms' access-order passes: sgbmv "T", stbmv "T", stbsv "T".
#include <algorithm>

#include "access_order_loads.hpp"
#include "band_access_orders.hpp"

namespace kestrun::bench {

using namespace access_order;

KESTRUN_BENCH_EIGHT_LANES float general_dots_order(const band_array& band, int kl, int ku) {
  const index n = band.n;
  // Columns from ku to last_whole have all kl + ku + 1 band elements inside the matrix, so only
  // these are read in groups. With n = 100, kl = 2 and ku = 3, last_whole is 97: columns 0 to 2 go
  // singly, 3 to 82 by sixteens, 83 to 90 as one eight, 91 to 99 singly.
  const index last_whole = std::min<index>(n - 1, n - 1 - kl);
  const index length = kl + ku + 1;
  __m256 sums[8] = {};
  __m128 scalars[4] = {};
  index c = 0;
  while (c < n) {
    if (c >= ku && c + 2 * lanes - 1 <= last_whole) {
      const float* column[2 * lanes];
      band_columns(band, c, 0, column);
      dot_rows<2, false>(column, length, sums);
      c += 2 * lanes;
    } else if (c >= ku && c + lanes - 1 <= last_whole) {
      const float* column[lanes];
      band_columns(band, c, 0, column);
      dot_rows<1, false>(column, length, sums);
      c += lanes;
    } else {
      // Clipped to the matrix rows that exist; row i of column c sits in band row ku + i - c.
      const index first = std::max<index>(0, c - ku);
      const index end = std::min<index>(n, c + kl + 1);
      add_scalars(band.a + c * band.lda + ku - c + first, end - first, scalars);
      ++c;
    }
  }
  return total(sums) + total(scalars);
}
KESTRUN_BENCH_EIGHT_LANES float triangular_dots_order(const band_array& band, int k, bool upper,
                                                      bool solve) {
  const index n = band.n;
  const index lda = band.lda;
  constexpr index tail = lanes - 1;
  __m256 sums[8] = {};
  __m128 scalars[4] = {};
  // The columns one at a time: column j's band elements.
  const auto one_column = [&](index j) KESTRUN_BENCH_EIGHT_LANES {
    const index first = upper ? std::max<index>(0, j - k) : j;
    const index last = upper ? j : std::min<index>(n - 1, j + k);
    add_scalars(band.a + j * lda + (upper ? k : 0) + first - j, last - first + 1, scalars);
  };
  // Sixteen or eight columns from c as dot products, after their diagonals.
  const auto product_columns = [&](index c, int groups) KESTRUN_BENCH_EIGHT_LANES {
    const float* column[2 * lanes];
    // All diagonals are read before the dot products; each pointer is then left at its k
    // off-diagonals, band rows 0 to k - 1 for upper and 1 to k for lower.
    for (int t = 0; t < groups * lanes; ++t) {
      column[t] = band.a + (c + t) * lda;
      add_scalar(scalars[t % 4], column[t] + (upper ? k : 0));
      column[t] += upper ? 0 : 1;
    }
    if (upper && groups == 2) {
      dot_rows<2, true>(column, k, sums);
    } else if (upper) {
      dot_rows<1, true>(column, k, sums);
    } else if (groups == 2) {
      dot_rows<2, false>(column, k, sums);
    } else {
      dot_rows<1, false>(column, k, sums);
    }
  };
  if (!solve && upper) {
    for (index j = n - 1; j >= 0;) {
      // The group ends at column j, and its lowest column must be at least k for all its rows to
      // exist. With n = 64 and k = 20, two sixteens reach down to column 32, an eight to 24, and
      // the rest go singly.
      const int groups = j - (2 * lanes - 1) >= k ? 2 : j - tail >= k ? 1 : 0;
      if (groups > 0) {
        product_columns(j - (groups * lanes - 1), groups);
        j -= groups * lanes;
      } else {
        one_column(j--);
      }
    }
  } else if (!solve) {
    for (index j = 0; j < n;) {
      const int groups = k < n - j - (2 * lanes - 1) ? 2 : k < n - j - tail ? 1 : 0;
      if (groups > 0) {
        product_columns(j, groups);
        j += groups * lanes;
      } else {
        one_column(j++);
      }
    }
  } else if (upper) {
    for (index j = 0; j < n;) {
      // Band rows 0 to k - 8 of column j + t are matrix rows before j, outside the group; the last
      // eight can hold the group's own unknowns, so they are read as scalars. k >= 8 leaves at
      // least one row for the dot products.
      if (k >= lanes && j >= k && j + tail < n) {
        const float* column[lanes];
        band_columns(band, j, 0, column);
        dot_rows<1, false>(column, k - tail, sums);
        for (int t = 0; t < lanes; ++t) {
          add_scalars(column[t] + k - tail, lanes, scalars);
        }
        j += lanes;
      } else {
        one_column(j++);
      }
    }
  } else {
    for (index top = n - 1; top >= 0;) {
      const index j = top - tail;
      // Equivalent to top + k <= n - 1: the group's last column still has all k rows below its
      // diagonal.
      if (k >= lanes && j >= 0 && k < n - top) {
        const float* column[lanes];
        band_columns(band, j, lanes, column);
        dot_rows<1, true>(column, k - tail, sums);
        for (int t = tail; t >= 0; --t) {
          add_scalars(band.a + (j + t) * lda, lanes, scalars);
        }
        top -= lanes;
      } else {
        one_column(top--);
      }
    }
  }
  return total(sums) + total(scalars);
}
}  // namespace kestrun::bench
