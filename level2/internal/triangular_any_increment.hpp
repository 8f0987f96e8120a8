// The one-column loops of the triangular products and solves, for any
// increment of x.
//
// Every use of an element of x reads the array, so that a zero increment (all
// elements in one place) sees each stored update. Column j's diagonal step is
// x(j) := x(j)·a(j, j) for the products and x(j) := x(j) / a(j, j) for the
// solves, left out for a unit diagonal.
//   "N" forms, column j with x(j) != 0: the products add x(j)·a(i, j) into
//   the rows off the diagonal, then take the diagonal step; the solves take
//   it first, then subtract. A zero x(j) skips its column, diagonal included.
//   Transposed forms, column j: the products take the diagonal step, then add
//   a(i, j)·x(i) of the rows off the diagonal into x(j); the solves subtract
//   them, then take it.
// Columns and their rows go the same way: ascending for the products' "N","U"
// and "T","L" and the solves' "N","L" and "T","U", descending for the others.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ANY_INCREMENT_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ANY_INCREMENT_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"

namespace kestrun::level2::internal {

template <triangular_operation operation, class Triangle>
void triangular_any_increment(const Triangle& t, const float* a, strided_vector<float> x,
                              triangular_options options) {
  constexpr bool solve = operation == triangular_operation::solve;
  constexpr chain_sign sign = solve ? chain_sign::subtract : chain_sign::add;
  const auto diagonal_step = [&](index j, const float* column) {
    if (options.unit_diagonal) {
      return;
    }
    if constexpr (solve) {
      x[j] = x[j] / column[j];
    } else {
      x[j] = x[j] * column[j];
    }
  };
  const auto column_form = [&](index j, chain_order order) {
    if (is_zero(x[j])) {
      return;
    }
    const float* column = a + t.column_offset(j);
    if (solve) {
      diagonal_step(j, column);
    }
    visit_rows(t.off_diagonal(j), order,
               [&](index i) { x[i] = chain_term<sign>(x[i], x[j], column[i]); });
    if (!solve) {
      diagonal_step(j, column);
    }
  };
  const auto dot_form = [&](index j, chain_order order) {
    const float* column = a + t.column_offset(j);
    if (!solve) {
      diagonal_step(j, column);
    }
    visit_rows(t.off_diagonal(j), order,
               [&](index i) { x[j] = chain_term<sign>(x[j], column[i], x[i]); });
    if (solve) {
      diagonal_step(j, column);
    }
  };
  const chain_order order = (options.upper != options.transposed) != solve
                                ? chain_order::ascending
                                : chain_order::descending;
  visit_rows({0, t.order()}, order, [&](index j) {
    if (options.transposed) {
      dot_form(j, order);
    } else {
      column_form(j, order);
    }
  });
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ANY_INCREMENT_HPP
