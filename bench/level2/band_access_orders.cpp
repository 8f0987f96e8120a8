// Access-order baselines of the band kernels' eight-lane paths: the band
// loads of each path, each added into an independent accumulator.
#include "band_access_orders.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kestrun::bench {

namespace {

#define EIGHT_LANES __attribute__((target("avx2")))

using index = std::ptrdiff_t;
constexpr int lanes = 8;

// Eight lanes of a table of eight clear lanes, eight set and eight clear,
// from position `at`.
EIGHT_LANES __m256i edge_window(index at) {
  static const std::int32_t edges[3 * lanes] = {0,  0,  0,  0,  0, 0, 0, 0, -1, -1, -1, -1,
                                                -1, -1, -1, -1, 0, 0, 0, 0, 0,  0,  0,  0};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edges + at));
}

// Lanes first .. last, clipped to 0 .. 7, as a mask: the lanes from `first`
// on and those up to `last`.
EIGHT_LANES __m256i lanes_from_to(index first, index last) {
  const index from = std::clamp<index>(first, 0, lanes);
  const index to = std::clamp<index>(last, -1, lanes - 1);
  return _mm256_and_si256(edge_window(lanes - from), edge_window(2 * lanes - 1 - to));
}

EIGHT_LANES void add(__m256& sum, __m256 loaded) { sum = _mm256_add_ps(sum, loaded); }

EIGHT_LANES void add_scalar(__m128& sum, const float* p) { sum = _mm_add_ss(sum, _mm_load_ss(p)); }

// Scalars p[0], p[stride], .. (count of them), read one by one, into four
// accumulators in turn. (Each helper works on copies of its accumulators, so
// that they stay in registers whether it is inlined or not.)
EIGHT_LANES void add_scalars(const float* p, index count, __m128 (&sums)[4], index stride = 1) {
  __m128 s0 = sums[0], s1 = sums[1], s2 = sums[2], s3 = sums[3];
  index i = 0;
  for (; i + 4 <= count; i += 4, p += 4 * stride) {
    add_scalar(s0, p);
    add_scalar(s1, p + stride);
    add_scalar(s2, p + 2 * stride);
    add_scalar(s3, p + 3 * stride);
  }
  for (; i < count; ++i, p += stride) {
    add_scalar(s0, p);
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

template <std::size_t count>
EIGHT_LANES float total(const __m256 (&sums)[count]) {
  __m256 all = _mm256_setzero_ps();
  for (const __m256& s : sums) {
    all = _mm256_add_ps(all, s);
  }
  alignas(32) float lane[lanes];
  _mm256_store_ps(lane, all);
  float sum = 0.0f;
  for (float v : lane) {
    sum += v;
  }
  return sum;
}

EIGHT_LANES float total(const __m128 (&sums)[4]) {
  return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(sums[0], sums[1]), _mm_add_ss(sums[2], sums[3])));
}

// ---- By rows -------------------------------------------------------------

// Steps [k_begin, k_end) of `blocks` blocks of `rows` rows (eight when
// blocks > 1): at step k block b loads its rows' elements of its next band
// column, at column[b], which moves by `step`; lanes outside the band of a
// general band of `width` off-diagonals (k - width .. k), and rows past
// `rows`, are masked.
template <int blocks>
EIGHT_LANES void row_steps(const float* (&column_at_start)[blocks], index step, index width,
                           int rows, index k_begin, index k_end, __m256 (&block_sums)[blocks]) {
  const float* column[blocks];
  __m256 sums[blocks];
  for (int b = 0; b < blocks; ++b) {
    column[b] = column_at_start[b];
    sums[b] = block_sums[b];
  }
  const index whole_begin =
      std::min(k_end, std::max<index>(k_begin, rows == lanes ? lanes - 1 : k_end));
  const index whole_end = std::max(whole_begin, std::min(k_end, width + 1));
  const auto masked_step = [&](index k) EIGHT_LANES {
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
EIGHT_LANES float rows_order(const band_array& band, index kl, index ku, BeforeRows& before_rows) {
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

// ---- Dot forms -----------------------------------------------------------

// Band rows 0 .. length-1 of groups*8 columns (descending: from the last
// down), column[c] pointing at band row 0 of column c: per group, four band
// rows at a time as two 4-by-4 blocks of four-element halves, each block
// added into its own accumulator, the rows left over gathered element by
// element into one vector.
template <int groups, bool descending>
EIGHT_LANES void dot_rows(const float* const* column, index length, __m256* group_sums) {
  __m256 sums[4 * groups];
  for (int i = 0; i < 4 * groups; ++i) {
    sums[i] = group_sums[i];
  }
  const auto four_rows = [&](index b) EIGHT_LANES {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * lanes;
      for (int c = 0; c < 4; ++c) {
        add(sums[4 * g + c], _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(own[c] + b)),
                                                  _mm_loadu_ps(own[c + 4] + b), 1));
      }
    }
  };
  const auto one_row = [&](index b) EIGHT_LANES {
    for (int g = 0; g < groups; ++g) {
      const float* const* own = column + g * lanes;
      add(sums[4 * g], _mm256_setr_ps(own[0][b], own[1][b], own[2][b], own[3][b], own[4][b],
                                      own[5][b], own[6][b], own[7][b]));
    }
  };
  if constexpr (descending) {
    index b = length;
    for (; b % 4 != 0; --b) {
      one_row(b - 1);
    }
    for (; b > 0; b -= 4) {
      four_rows(b - 4);
    }
  } else {
    index b = 0;
    for (; b + 3 < length; b += 4) {
      four_rows(b);
    }
    for (; b < length; ++b) {
      one_row(b);
    }
  }
  for (int i = 0; i < 4 * groups; ++i) {
    group_sums[i] = sums[i];
  }
}

// Pointers to band row `row` of columns c .. c+count-1.
template <int count>
void band_columns(const band_array& band, index c, index row, const float* (&column)[count]) {
  for (int t = 0; t < count; ++t) {
    column[t] = band.a + (c + t) * band.lda + row;
  }
}

// ---- Reads before the row blocks -----------------------------------------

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

  EIGHT_LANES void operator()(index r, int rows) {
    add_scalars(band.a + r * band.lda + k, rows, sums, band.lda);
  }
  EIGHT_LANES float sum() const { return total(sums); }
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

  EIGHT_LANES void operator()(index r, int rows) {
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
  EIGHT_LANES float sum() const { return total(dot_sums) + total(sums) + diagonal.sum(); }
};

// ---- Tiles ---------------------------------------------------------------

// The lanes of a tile at distance d that hold band elements: read[l], the
// rows of column lane l at 0 <= d + row - l <= k.
struct tile_lanes {
  __m256i read[lanes];
};

EIGHT_LANES void find_tile_lanes(index d, index k, tile_lanes& found) {
  for (int l = 0; l < lanes; ++l) {
    found.read[l] = lanes_from_to(l - d, k - d + l);
  }
}

// The masked tiles, as the kernel masks them: the diagonal one and those
// reaching past the band (at most the farthest and the one before).
struct tile_masks {
  index k, farthest;
  tile_lanes diagonal, before_farthest, farthest_tile;

  EIGHT_LANES explicit tile_masks(index k_) : k(k_), farthest((k_ + lanes - 1) / lanes * lanes) {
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
EIGHT_LANES void tile_blocks(const band_array& band, const tile_masks& masks, index c,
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

// ---- Column windows --------------------------------------------------------

// Elements of columns first .. end-1 of a triangular band that lie in rows
// first .. end-1, column after column: the columns the kernel runs one at a
// time.
EIGHT_LANES void triangle_columns(const band_array& band, index k, bool upper, index first,
                                  index end, __m128 (&sums)[4]) {
  const index diagonal_row = upper ? k : 0;
  for (index j = first; j < end; ++j) {
    const index low = upper ? std::max(first, j - k) : j;
    const index high = upper ? j : std::min(end - 1, j + k);
    add_scalars(band.a + j * band.lda + diagonal_row + low - j, high - low + 1, sums);
  }
}

// The window order with `vectors` vectors beside the group's own.
template <bool upper, bool solve, int vectors>
EIGHT_LANES float window_groups(const band_array& band, index k) {
  constexpr bool ascending = upper != solve;
  const index n = band.n;
  const index lda = band.lda;
  const index diagonal_row = upper ? k : 0;
  const index direction = upper ? -lanes : lanes;
  const index step = ascending ? lanes : -lanes;
  // Vector v >= 1 of a column is read whole for v < first_masked.
  constexpr int last_two = vectors >= 2 ? vectors - 1 : 1;
  const int first_masked = lanes * last_two + lanes - 1 <= k ? vectors : last_two;
  const auto base = [](index g, int v) { return upper ? g - lanes * v : g + lanes * v; };
  const auto fits = [&](index g) {
    return g >= 0 && g + lanes <= n && base(g, vectors) >= 0 && base(g, vectors) + lanes <= n;
  };
  const auto t_at = [](int s) { return ascending ? s : lanes - 1 - s; };
  __m128 scalars[4] = {};
  index g_first = 0;
  index count = 0;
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
      triangle_columns(band, k, upper, 0, g_end + lanes, scalars);
    } else {
      triangle_columns(band, k, upper, g_end, n, scalars);
    }
  }
  return total(sums) + total(scalars);
}

// The window of ceil(k/8) vectors beside the group's own (k from 8 to 64).
template <bool upper, bool solve, int vectors = 1>
EIGHT_LANES float window_for(const band_array& band, index k) {
  if constexpr (vectors < lanes) {
    if (k > lanes * vectors) {
      return window_for<upper, solve, vectors + 1>(band, k);
    }
  }
  return window_groups<upper, solve, vectors>(band, k);
}

}  // namespace

bool eight_lane_orders_available() { return __builtin_cpu_supports("avx2"); }

EIGHT_LANES float by_rows_order(const band_array& band, int kl, int ku) {
  if (kl < 0) {
    diagonal_reads diagonal{band, ku};
    return rows_order(band, kl, ku, diagonal);
  }
  no_reads nothing;
  return rows_order(band, kl, ku, nothing);
}

EIGHT_LANES float symmetric_by_rows_order(const band_array& band, int k) {
  column_dot_reads dots{band, k};
  return rows_order(band, -1, k, dots);
}

EIGHT_LANES float general_dots_order(const band_array& band, int kl, int ku) {
  const index n = band.n;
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
      const index first = std::max<index>(0, c - ku);
      const index end = std::min<index>(n, c + kl + 1);
      add_scalars(band.a + c * band.lda + ku - c + first, end - first, scalars);
      ++c;
    }
  }
  return total(sums) + total(scalars);
}

EIGHT_LANES float triangular_dots_order(const band_array& band, int k, bool upper, bool solve) {
  const index n = band.n;
  const index lda = band.lda;
  constexpr index tail = lanes - 1;
  __m256 sums[8] = {};
  __m128 scalars[4] = {};
  // The columns one at a time: column j's band elements.
  const auto one_column = [&](index j) EIGHT_LANES {
    const index first = upper ? std::max<index>(0, j - k) : j;
    const index last = upper ? j : std::min<index>(n - 1, j + k);
    add_scalars(band.a + j * lda + (upper ? k : 0) + first - j, last - first + 1, scalars);
  };
  // Sixteen or eight columns from c as dot products, after their diagonals.
  const auto product_columns = [&](index c, int groups) EIGHT_LANES {
    const float* column[2 * lanes];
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

EIGHT_LANES float tiles_order(const band_array& band, int k) {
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

EIGHT_LANES float window_order(const band_array& band, int k, bool upper, bool solve) {
  if (!solve) {
    return window_for<false, false>(band, k);
  }
  return upper ? window_for<true, true>(band, k) : window_for<false, true>(band, k);
}

}  // namespace kestrun::bench
