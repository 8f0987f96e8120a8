// The column windows' access-order passes: stbmv and stbsv "N", sgbmv "N"
// and ssbmv.
#include <algorithm>

#include "access_order_loads.hpp"
#include "band_access_orders.hpp"

namespace kestrun::bench {

using namespace access_order;

namespace {

// Elements of columns first .. end-1 of a triangular band that lie in rows
// first .. end-1, column after column: the columns the kernel runs one at a
// time.
KESTRUN_BENCH_EIGHT_LANES void triangle_columns(const band_array& band, index k, bool upper,
                                                index first, index end, __m128 (&sums)[4]) {
  // Element (i, j) is stored at a + j*lda + diagonal_row + i - j: the diagonal is the last of the
  // k + 1 stored rows of an upper band and the first of a lower one.
  const index diagonal_row = upper ? k : 0;
  for (index j = first; j < end; ++j) {
    const index low = upper ? std::max(first, j - k) : j;
    const index high = upper ? j : std::min(end - 1, j + k);
    add_scalars(band.a + j * band.lda + diagonal_row + low - j, high - low + 1, sums);
  }
}

// The window order with `vectors` vectors beside the group's own.
template <bool upper, bool solve, int vectors>
KESTRUN_BENCH_EIGHT_LANES float window_groups(const band_array& band, index k) {
  // An upper product and a lower solve walk the columns upwards, the other two downwards.
  constexpr bool ascending = upper != solve;
  const index n = band.n;
  const index lda = band.lda;
  const index diagonal_row = upper ? k : 0;
  const index direction = upper ? -lanes : lanes;
  const index step = ascending ? lanes : -lanes;
  // Vector v >= 1 of a column is read whole for v < first_masked.
  constexpr int last_two = vectors >= 2 ? vectors - 1 : 1;
  // Vector v reaches distances up to 8v + 7 from the diagonal, so it is whole in all eight columns
  // only when 8v + 7 <= k. With vectors = ceil(k/8) only the last two can fail this: k = 32 (four
  // vectors) has 31 <= 32, so vectors 1 to 3 are read whole; k = 20 (three vectors) has 23 > 20,
  // so only vector 1 is.
  const int first_masked = lanes * last_two + lanes - 1 <= k ? vectors : last_two;
  const auto base = [](index g, int v) { return upper ? g - lanes * v : g + lanes * v; };
  // A group is taken only if its farthest vector lies wholly inside the matrix, so the masks need
  // not depend on g.
  const auto fits = [&](index g) {
    return g >= 0 && g + lanes <= n && base(g, vectors) >= 0 && base(g, vectors) + lanes <= n;
  };
  const auto t_at = [](int s) { return ascending ? s : lanes - 1 - s; };
  __m128 scalars[4] = {};
  index g_first = 0;
  index count = 0;
  // A solve must begin at the end of the matrix where its first unknown is, so its groups are laid
  // from there and the leftover columns come last. A product lays them back from its final group,
  // so the leftovers come first: upper with n = 100, k = 32 has groups at 36, 44 .. 92 after
  // columns 0 .. 35.
  if constexpr (solve) {
    g_first = ascending ? 0 : n - lanes;
    while (fits(g_first + count * step)) {
      ++count;
    }
  } else {
    const index g_last = ascending ? n - lanes : 0;
    while (fits(g_last - count * step)) {
      ++count;
    }
    g_first = g_last - (count - 1) * step;
  }
  if (count == 0) {
    triangle_columns(band, k, upper, 0, n, scalars);
    return total(scalars);
  }
  const index g_end = g_first + count * step;
  if constexpr (!solve) {
    if (upper) {
      triangle_columns(band, k, upper, 0, g_first, scalars);
    } else {
      triangle_columns(band, k, upper, g_first + lanes, n, scalars);
    }
  }
  // The masks keep distances 1 .. k from the diagonal, which is read as a scalar instead. Upper
  // with k = 20, v = 2, t = 7 keeps lanes 3 .. 7.
  __m256i reached[lanes][vectors + 1];
  for (int t = 0; t < lanes; ++t) {
    for (int v = 0; v <= vectors; ++v) {
      const index shift = lanes * v;
      reached[t][v] = upper ? lanes_from_to(shift + t - k, shift + t - 1)
                            : lanes_from_to(t + 1 - shift, t + k - shift);
    }
  }
  __m256 sums[vectors + 1] = {};
  for (index g = g_first; g != g_end; g += step) {
    // One prefetch per 16 floats, a 64-byte cache line, over all eight columns of the group four
    // steps on.
    const index ahead = g + 4 * step;
    if (ascending && ahead + lanes <= n) {
      const float* from = band.a + ahead * lda;
      for (index i = 0; i < lanes * lda; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(from + i), _MM_HINT_T0);
      }
    }
    // Column g+t's element of row g.
    const auto column = [&](int t) { return band.a + (g + t) * lda + diagonal_row - t; };
    int slot = 0;
    // Inside the group a solve needs each value before the next, so the triangle is read by
    // scalars: for each column, its row's elements in the columns already done, then its diagonal,
    // 36 in all. Vector 0 is therefore skipped below; a product reads only the diagonals here.
    if constexpr (solve) {
#pragma GCC unroll 8
      for (int s = 0; s < lanes; ++s) {
        const int t = t_at(s);
#pragma GCC unroll 8
        for (int earlier = 0; earlier < s; ++earlier) {
          add_scalar(scalars[slot++ % 4], column(t_at(earlier)) + t);
        }
        add_scalar(scalars[slot++ % 4], column(t) + t);
      }
    } else {
#pragma GCC unroll 8
      for (int t = 0; t < lanes; ++t) {
        add_scalar(scalars[slot++ % 4], column(t) + t);
      }
    }
#pragma GCC unroll 8
    for (int s = 0; s < lanes; ++s) {
      const int t = t_at(s);
#pragma GCC unroll 16
      for (int v = solve ? 1 : 0; v <= vectors; ++v) {
        const float* elements = column(t) + v * direction;
        if (v >= 1 && v < first_masked) {
          add(sums[v], _mm256_loadu_ps(elements));
        } else {
          add(sums[v], _mm256_maskload_ps(elements, reached[t][v]));
        }
      }
    }
  }
  if constexpr (solve) {
    if (upper) {
      // g_end is the first group that did not fit, so its own eight columns are still unread.
      triangle_columns(band, k, upper, 0, g_end + lanes, scalars);
    } else {
      triangle_columns(band, k, upper, g_end, n, scalars);
    }
  }
  return total(sums) + total(scalars);
}

// The window of ceil(k/8) vectors beside the group's own (k from 8 to 64).
template <bool upper, bool solve, int vectors = 1>
KESTRUN_BENCH_EIGHT_LANES float window_for(const band_array& band, index k) {
  // k = 20 passes 8 and 16 and stops at three vectors. The recursion ends at eight vectors, hence
  // the limit of 64.
  if constexpr (vectors < lanes) {
    if (k > lanes * vectors) {
      return window_for<upper, solve, vectors + 1>(band, k);
    }
  }
  return window_groups<upper, solve, vectors>(band, k);
}

// The product windows over y (sgbmv "N", ssbmv): column c reaches rows
// c + lo .. c + hi, the window of the group at g starts at row g - above and
// covers `vectors` + 1 vectors; with dots, each group's columns first read
// as the dot forms read them (band rows 0 .. k-1 from dots_row on) and the
// diagonal element by element.
template <int vectors>
KESTRUN_BENCH_EIGHT_LANES float product_window_groups(const band_array& band, index above, index lo,
                                                      index hi, bool dots, index k, index dots_row,
                                                      index diagonal_row) {
  const index n = band.n;
  const index lda = band.lda;
  const index rows = lanes * (vectors + 1);
  // The first group's window starts at row 0; for earlier columns it would start above the matrix.
  const index g_first = above;
  index count = 0;
  while (g_first + (count + 1) * lanes <= n && g_first + count * lanes - above + rows <= n) {
    ++count;
  }
  const index g_end = g_first + count * lanes;
  __m128 scalars[4] = {};
  // The columns outside the groups, element by element.
  const auto columns = [&](index first, index end) {
    for (index c = first; c < end; ++c) {
      // Clamping lo and hi at 0 brings in the diagonal, which the symmetric ranges -k .. -1 and 1
      // .. k leave out.
      const index low = std::max<index>(0, c + std::min<index>(lo, 0));
      const index high = std::min<index>(n - 1, c + std::max<index>(hi, 0));
      add_scalars(band.a + c * lda + above + low - c, high - low + 1, scalars);
    }
  };
  columns(0, g_first);
  columns(g_end, n);
  __m256i reached[lanes][vectors + 1];
  for (int t = 0; t < lanes; ++t) {
    for (int v = 0; v <= vectors; ++v) {
      // Lane l of vector v is row g - above + 8v + l. With kl = ku = 16, column t = 3 keeps lanes
      // 3 .. 7 of vector 0 and 0 .. 3 of vector 4.
      const index shift = t - lanes * v + above;
      reached[t][v] = lanes_from_to(shift + lo, shift + hi);
    }
  }
  __m256 sums[vectors + 1] = {};
  __m256 dot_sums[4] = {};
  for (index g = g_first; g != g_end; g += lanes) {
    const index ahead = g + 4 * lanes;
    if (ahead + lanes <= n) {
      const float* from = band.a + ahead * lda;
      for (index i = 0; i < lanes * lda; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(from + i), _MM_HINT_T0);
      }
    }
    // Only one triangle is stored, so a group's off-diagonal elements are read twice: here for the
    // dots, then in the window loop.
    if (dots) {
      const float* column[lanes];
      band_columns(band, g, dots_row, column);
      dot_rows<1, false>(column, k, dot_sums);
      for (int t = 0; t < lanes; ++t) {
        add_scalar(scalars[t % 4], band.a + (g + t) * lda + diagonal_row);
      }
    }
#pragma GCC unroll 8
    for (int t = 0; t < lanes; ++t) {
      const float* column = band.a + (g + t) * lda - t;
#pragma GCC unroll 16
      for (int v = 0; v <= vectors; ++v) {
        add(sums[v], _mm256_maskload_ps(column + lanes * v, reached[t][v]));
      }
    }
  }
  return total(sums) + total(dot_sums) + total(scalars);
}

// Picks the smallest window holding all eight columns' reach: kl = ku = 16 spans 32 + 8 rows,
// hence four vectors beside the first.
template <int vectors = 1>
KESTRUN_BENCH_EIGHT_LANES float product_window_for(const band_array& band, index above, index lo,
                                                   index hi, bool dots, index k, index dots_row,
                                                   index diagonal_row) {
  if constexpr (vectors < lanes) {
    if (above + std::max<index>(hi, 0) > lanes * vectors) {
      return product_window_for<vectors + 1>(band, above, lo, hi, dots, k, dots_row, diagonal_row);
    }
  }
  return product_window_groups<vectors>(band, above, lo, hi, dots, k, dots_row, diagonal_row);
}

}  // namespace

// The range -ku .. kl already holds the diagonal; without dots the last three arguments go unused.
KESTRUN_BENCH_EIGHT_LANES float general_window_order(const band_array& band, int kl, int ku) {
  return product_window_for(band, ku, -index{ku}, kl, false, 0, 0, 0);
}

// The upper diagonal is band row k, below the off-diagonals at 0 .. k-1; the lower one is row 0,
// above those at 1 .. k.
KESTRUN_BENCH_EIGHT_LANES float symmetric_window_order(const band_array& band, int k, bool upper) {
  if (upper) {
    return product_window_for(band, k, -index{k}, -1, true, k, 0, k);
  }
  return product_window_for(band, 0, 1, k, true, k, 1, 0);
}

// Turns the run-time flags into template arguments, which fix the direction and the scalar reads
// at compile time.
KESTRUN_BENCH_EIGHT_LANES float window_order(const band_array& band, int k, bool upper,
                                             bool solve) {
  if (!solve) {
    return upper ? window_for<true, false>(band, k) : window_for<false, false>(band, k);
  }
  return upper ? window_for<true, true>(band, k) : window_for<false, true>(band, k);
}
}  // namespace kestrun::bench
