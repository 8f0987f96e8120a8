// The transposed forms of the triangular products and solves with unit
// increment: chain_width dot-product chains side by side.
//
// Column j's chain starts from x(j) and takes a(i, j)·x(i) of the rows off
// the diagonal, one term at a time: the products apply the diagonal,
// x(j)·a(j, j), first and add the terms; the solves subtract them and divide
// by a(j, j) last (neither for a unit diagonal). The columns go in the
// chains' row order: products "U" and solves "L" descending, products "L" and
// solves "U" ascending.
//
// A product's column reads only elements of x that no earlier column has
// changed; a solve's reads only elements already solved. So the chains of a
// block of chain_width columns run together: first the terms of the rows
// every column of the block has (all rows for a band away from its ends),
// then, column after column, the rows left, which for the solves may be the
// block's own columns just stored, and the column's last step.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRANSPOSED_FORM_CHAINS_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRANSPOSED_FORM_CHAINS_HPP

#include "level2/internal/column_chains.hpp"
#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

template <triangular_operation operation, chain_order order, class Triangle>
void transposed_form_unit_stride(const Triangle& t, const float* a, float* x, bool unit) {
  constexpr bool solve = operation == triangular_operation::solve;
  constexpr chain_sign sign = solve ? chain_sign::subtract : chain_sign::add;
  constexpr bool ascending = order == chain_order::ascending;
  // The rows of a band column that its chain leaves to the column-after-column
  // step: for the solves the last chain_width-1 in their order, the only ones
  // that can be the block's own columns.
  constexpr index held_back = solve ? chain_width - 1 : 0;
  const index n = t.order();
  const auto column_at = [&](index step) { return ascending ? step : n - 1 - step; };
  const auto chain_start = [&](index j, const float* column) {
    float acc = x[j];
    if (!solve && !unit) {
      acc = acc * column[j];
    }
    return acc;
  };
  const auto chain_end = [&](float acc, index j, const float* column) {
    if (solve && !unit) {
      acc = acc / column[j];
    }
    return acc;
  };
  index done = 0;
  for (; n - done >= chain_width; done += chain_width) {
    const float* column[chain_width];
    row_range rows[chain_width];
    float acc[chain_width];
    for (int c = 0; c < chain_width; ++c) {
      const index j = column_at(done + c);
      column[c] = a + t.column_offset(j);
      rows[c] = t.off_diagonal(j);
      acc[c] = chain_start(j, column[c]);
    }
    const float* from_column[chain_width];
    const float* from_x[chain_width];
    const index length = rows[0].end - rows[0].first;
    const bool band = equal_lengths(rows) && length > held_back;
    // Elsewhere the common rows and those before them lie outside the block
    // (see common_rows).
    const row_range common = band ? row_range{} : common_rows<order>(rows);
    // The rows that chain c leaves to the column-after-column step.
    const auto rest = [&](int c) {
      if (!band) {
        return rows_after<order>(rows[c], common);
      }
      return ascending ? row_range{rows[c].end - held_back, rows[c].end}
                       : row_range{rows[c].first, rows[c].first + held_back};
    };
    if (band) {
      // A band: the chains go down their columns side by side, each from its
      // own first row.
      const row_range steps =
          ascending ? row_range{0, length - held_back} : row_range{held_back, length};
      for (int c = 0; c < chain_width; ++c) {
        from_column[c] = column[c] + rows[c].first;
        from_x[c] = x + rows[c].first;
      }
      bulk_chains<sign, order, chain_x::per_column>(from_column, from_x, steps, acc);
    } else {
      for (int c = 0; c < chain_width; ++c) {
        acc[c] =
            scalar_chain<sign, order>(acc[c], column[c], x, rows_before<order>(rows[c], common));
        from_x[c] = x;
      }
      bulk_chains<sign, order, chain_x::shared>(column, from_x, common, acc);
    }
    for (int c = 0; c < chain_width; ++c) {
      const index j = column_at(done + c);
      x[j] = chain_end(scalar_chain<sign, order>(acc[c], column[c], x, rest(c)), j, column[c]);
    }
  }
  for (; done < n; ++done) {
    const index j = column_at(done);
    const float* column = a + t.column_offset(j);
    x[j] = chain_end(
        scalar_chain<sign, order>(chain_start(j, column), column, x, t.off_diagonal(j)), j, column);
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRANSPOSED_FORM_CHAINS_HPP
