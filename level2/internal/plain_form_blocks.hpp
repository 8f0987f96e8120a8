// The "N" forms of the triangular products and solves with unit increment:
// short columns one at a time, longer ones chain_width at a time.
//
// Products ("N"): column j adds x(j)·a(i, j) into the rows off its diagonal,
// then x(j) := x(j)·a(j, j). Solves ("N"): x(j) := x(j) / a(j, j), then
// x(j)·a(i, j) is subtracted from the rows off its diagonal. Columns whose
// x(j) is zero when they are reached are skipped, diagonal included. Column
// order: products "U" 1 to n, "L" n down to 1; solves "U" n down to 1, "L" 1
// to n.
//
// Longer columns go chain_width at a time (plain_form_blocked), so that the
// columns' elements stream from memory side by side and every element of x is
// loaded and stored once per block. A block of consecutive columns is done in
// two passes, each element taking the same terms in the same order as in the
// one-column loop.
//   1. The rows inside the block's span, which are the block's own columns:
//      element by element, each one's terms from the block's columns summed in
//      a register in column order, and the diagonal applied at its column's
//      turn. This also fixes each column's multiplier x(j) and whether it is
//      skipped (for the solves x(j) depends on the block's earlier columns).
//   2. The rows outside the span: those that all of the block's non-skipped
//      columns share through bulk_updates, the few at the band's edge element
//      by element as in 1.
#ifndef KESTRUN_LEVEL2_INTERNAL_PLAIN_FORM_BLOCKS_HPP
#define KESTRUN_LEVEL2_INTERNAL_PLAIN_FORM_BLOCKS_HPP

#include <algorithm>

#include "level2/internal/column_chains.hpp"
#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/triangle_storage.hpp"

namespace kestrun::level2::internal {

// One column after the other. Column j changes x(j) once (the division
// before, or the multiplication after, its rows), so its multiplier is read
// once; the rows of one column, each updated once, may go in any order
// (ascending, which vectorises).
template <triangular_operation operation, class Triangle>
void plain_form_one_column(const Triangle& t, const float* a, float* x, bool upper, bool unit) {
  constexpr bool solve = operation == triangular_operation::solve;
  constexpr chain_sign sign = solve ? chain_sign::subtract : chain_sign::add;
  const chain_order columns = upper != solve ? chain_order::ascending : chain_order::descending;
  visit_rows({0, t.order()}, columns, [&](index j) {
    if (is_zero(x[j])) {
      return;
    }
    const float* column = a + t.column_offset(j);
    if (solve && !unit) {
      x[j] = x[j] / column[j];
    }
    const float xj = x[j];
    const row_range rows = t.off_diagonal(j);
    for (index i = rows.first; i < rows.end; ++i) {
      x[i] = chain_term<sign>(x[i], xj, column[i]);
    }
    if (!solve && !unit) {
      x[j] = xj * column[j];
    }
  });
}

template <triangular_operation operation, class Triangle>
void plain_form_blocked(const Triangle& t, const float* a, float* x, bool upper, bool unit) {
  constexpr bool solve = operation == triangular_operation::solve;
  constexpr chain_sign sign = solve ? chain_sign::subtract : chain_sign::add;
  const index n = t.order();
  const bool ascending = upper != solve;
  const auto column_at = [&](index step) { return ascending ? step : n - 1 - step; };
  for (index done = 0; done < n; done += chain_width) {
    const int count = static_cast<int>(std::min<index>(chain_width, n - done));
    const index first_column = column_at(done);
    const index last_column = column_at(done + count - 1);
    const row_range span{std::min(first_column, last_column),
                         std::max(first_column, last_column) + 1};
    index col[chain_width];
    const float* column[chain_width];
    row_range rows[chain_width];
    for (int c = 0; c < count; ++c) {
      col[c] = column_at(done + c);
      column[c] = a + t.column_offset(col[c]);
      rows[c] = t.off_diagonal(col[c]);
    }
    const auto holds = [](row_range r, index i) { return r.first <= i && i < r.end; };

    // 1. The block's own columns.
    bool active[chain_width];
    float multiplier[chain_width];
    if constexpr (solve) {
      for (int c = 0; c < count; ++c) {
        const index j = col[c];
        float v = x[j];
        for (int earlier = 0; earlier < c; ++earlier) {
          if (active[earlier] && holds(rows[earlier], j)) {
            v = chain_term<sign>(v, multiplier[earlier], column[earlier][j]);
          }
        }
        active[c] = !is_zero(v);
        if (active[c] && !unit) {
          v = v / column[c][j];
        }
        multiplier[c] = v;
        x[j] = v;
      }
    } else {
      for (int c = 0; c < count; ++c) {
        multiplier[c] = x[col[c]];
        active[c] = !is_zero(multiplier[c]);
      }
      for (int c = 0; c < count; ++c) {
        const index j = col[c];
        float v = x[j];
        if (active[c] && !unit) {
          v = v * column[c][j];
        }
        for (int later = c + 1; later < count; ++later) {
          if (active[later] && holds(rows[later], j)) {
            v = chain_term<sign>(v, multiplier[later], column[later][j]);
          }
        }
        x[j] = v;
      }
    }

    // 2. The rows outside the span, for the non-skipped columns.
    const float* outside_column[chain_width];
    float outside_multiplier[chain_width];
    row_range outside[chain_width];
    int used = 0;
    for (int c = 0; c < count; ++c) {
      if (active[c]) {
        outside_column[used] = column[c];
        outside_multiplier[used] = multiplier[c];
        outside[used] = upper ? row_range{rows[c].first, std::min(rows[c].end, span.first)}
                              : row_range{std::max(rows[c].first, span.end), rows[c].end};
        ++used;
      }
    }
    if (used == 0) {
      continue;
    }
    row_range all = outside[0];
    row_range common = outside[0];
    for (int c = 1; c < used; ++c) {
      all = {std::min(all.first, outside[c].first), std::max(all.end, outside[c].end)};
      common = {std::max(common.first, outside[c].first), std::min(common.end, outside[c].end)};
    }
    if (common.first >= common.end) {
      common = {all.end, all.end};
    }
    const auto edge_rows = [&](row_range edge) {
      for (index i = edge.first; i < edge.end; ++i) {
        float v = x[i];
        for (int c = 0; c < used; ++c) {
          if (holds(outside[c], i)) {
            v = chain_term<sign>(v, outside_multiplier[c], outside_column[c][i]);
          }
        }
        x[i] = v;
      }
    };
    edge_rows({all.first, common.first});
    bulk_updates<sign>(outside_column, outside_multiplier, used, x, common);
    edge_rows({common.end, all.end});
  }
}

template <triangular_operation operation, class Triangle>
void plain_form_unit_stride(const Triangle& t, const float* a, float* x, bool upper, bool unit) {
  if (t.longest_off_diagonal() < blocked_column_length) {
    plain_form_one_column<operation>(t, a, x, upper, unit);
  } else {
    plain_form_blocked<operation>(t, a, x, upper, unit);
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_PLAIN_FORM_BLOCKS_HPP
