// The by-rows access-order passes: sgbmv "N", stbmv "U","N", ssbmv "U".
#include <algorithm>

#include "access_order_loads.hpp"
#include "band_access_orders.hpp"

namespace kestrun::bench {

using namespace access_order;

namespace {

// Steps [k_begin, k_end) of `blocks` blocks of `rows` rows (eight when
// blocks > 1): at step k block b loads its rows' elements of its next band
// column, at column[b], which moves by `step`; lanes outside the band of a
// general band of `width` off-diagonals (k - width .. k), and rows past
// `rows`, are masked.
template <int blocks>
KESTRUN_BENCH_EIGHT_LANES void row_steps(const float* (&column_at_start)[blocks], index step,
                                         index width, int rows, index k_begin, index k_end,
                                         __m256 (&block_sums)[blocks]) {
  const float* column[blocks];
  __m256 sums[blocks];
  for (int b = 0; b < blocks; ++b) {
    column[b] = column_at_start[b];
    sums[b] = block_sums[b];
  }
  const index whole_begin =
      std::min(k_end, std::max<index>(k_begin, rows == lanes ? lanes - 1 : k_end));
  const index whole_end = std::max(whole_begin, std::min(k_end, width + 1));
  const auto masked_step = [&](index k) KESTRUN_BENCH_EIGHT_LANES {
    const __m256i inside = lanes_from_to(k - width, std::min<index>(k, rows - 1));
    for (int b = 0; b < blocks; ++b) {
      add(sums[b], _mm256_maskload_ps(column[b], inside));
      column[b] += step;
    }
  };
  for (index k = k_begin; k < whole_begin; ++k) {
    masked_step(k);
  }
  for (index k = whole_begin; k < whole_end; ++k) {
    for (int b = 0; b < blocks; ++b) {
      add(sums[b], _mm256_loadu_ps(column[b]));
      column[b] += step;
    }
  }
  for (index k = whole_end; k < k_end; ++k) {
    masked_step(k);
  }
  for (int b = 0; b < blocks; ++b) {
    block_sums[b] = sums[b];
  }
}

// The by-rows order of a general band of order n: blocks of 32 rows whose
// columns all lie inside the matrix as four blocks side by side, the others
// one block of eight at a time over the columns that exist. Before each
// block of `rows` rows from r, before_rows(r, rows) reads what the kernel
// reads there.
template <typename BeforeRows>
KESTRUN_BENCH_EIGHT_LANES float rows_order(const band_array& band, index kl, index ku,
                                           BeforeRows& before_rows) {
  constexpr int tile_rows = 4 * lanes;
  const index n = band.n;
  const index width = kl + ku;
  const index steps = width + lanes;
  const index step = band.lda - 1;
  const index last_inner = std::min(n - 1, n - 1 - ku);
  // Element (r, c) of the band at a + c*(lda-1) + ku + r, c = r - kl + k.
  const auto column_at = [&](index r, index k) { return band.a + (r - kl + k) * step + ku + r; };
  __m256 sums[4] = {};
  __m256 edge_sums[1] = {};
  index r = 0;
  while (r < n) {
    if (r >= kl && r + tile_rows - 1 <= last_inner) {
      before_rows(r, tile_rows);
      const float* column[4];
      for (int b = 0; b < 4; ++b) {
        column[b] = column_at(r + b * lanes, 0);
      }
      row_steps<4>(column, step, width, lanes, 0, steps, sums);
      r += tile_rows;
    } else {
      const index k_begin = std::max<index>(0, kl - r);
      const index k_end = std::max(k_begin, std::min(steps, n + kl - r));
      const int rows = static_cast<int>(std::min<index>(lanes, n - r));
      before_rows(r, rows);
      const float* column[1] = {column_at(r, k_begin)};
      row_steps<1>(column, step, width, rows, k_begin, k_end, edge_sums);
      r += lanes;
    }
  }
  return total(sums) + total(edge_sums) + before_rows.sum();
}

// Nothing (sgbmv "N": each block starts from y).
struct no_reads {
  void operator()(index, int) {}
  float sum() const { return 0.0f; }
};

// The diagonal of rows r .. r+rows-1 of an upper band, element by element
// (stbmv "U","N": each row starts from x(i)*a(i, i)).
struct diagonal_reads {
  const band_array& band;
  index k;
  __m128 sums[4] = {};

  KESTRUN_BENCH_EIGHT_LANES void operator()(index r, int rows) {
    add_scalars(band.a + r * band.lda + k, rows, sums, band.lda);
  }
  KESTRUN_BENCH_EIGHT_LANES float sum() const { return total(sums); }
};

// ssbmv "U": the dot products of columns r .. r+rows-1 over their
// off-diagonal rows, eight columns at a time where their whole band lies
// inside the matrix, then the diagonal.
struct column_dot_reads {
  const band_array& band;
  index k;
  __m256 dot_sums[4] = {};
  __m128 sums[4] = {};
  diagonal_reads diagonal{band, k};

  KESTRUN_BENCH_EIGHT_LANES void operator()(index r, int rows) {
    int t = 0;
    for (; t + lanes <= rows && r + t >= k; t += lanes) {
      const float* column[lanes];
      band_columns(band, r + t, 0, column);
      dot_rows<1, false>(column, k, dot_sums);
    }
    for (; t < rows; ++t) {
      const index c = r + t;
      const index first = std::max<index>(0, c - k);
      add_scalars(band.a + c * band.lda + k - c + first, c - first, sums);
    }
    diagonal(r, rows);
  }
  KESTRUN_BENCH_EIGHT_LANES float sum() const {
    return total(dot_sums) + total(sums) + diagonal.sum();
  }
};

}  // namespace

KESTRUN_BENCH_EIGHT_LANES float by_rows_order(const band_array& band, int kl, int ku) {
  if (kl < 0) {
    diagonal_reads diagonal{band, ku};
    return rows_order(band, kl, ku, diagonal);
  }
  no_reads nothing;
  return rows_order(band, kl, ku, nothing);
}
KESTRUN_BENCH_EIGHT_LANES float symmetric_by_rows_order(const band_array& band, int k) {
  column_dot_reads dots{band, k};
  return rows_order(band, -1, k, dots);
}
}  // namespace kestrun::bench
