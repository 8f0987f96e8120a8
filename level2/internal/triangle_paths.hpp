// The choice of loop for a triangular product or solve over a triangle
// description (full, band or packed storage): the one-column loops for any
// increment, and with unit increment the "N" forms' column blocks or the
// transposed forms' chains.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGLE_PATHS_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGLE_PATHS_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/plain_form_blocks.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/transposed_form_chains.hpp"
#include "level2/internal/triangular_any_increment.hpp"

namespace kestrun::level2::internal {

// x := op(A)·x (product) or the solution z of op(A)·z = x (solve), in place,
// for the triangle t stored in a and valid arguments.
template <triangular_operation operation, class Triangle>
void triangle_paths(const Triangle& t, const float* a, float* x, int incx,
                    triangular_options options) {
  constexpr bool solve = operation == triangular_operation::solve;
  const bool unit = options.unit_diagonal;
  if (incx != 1) {
    triangular_any_increment<operation>(
        t, a, strided_vector<float>(x, static_cast<int>(t.order()), incx), options);
  } else if (!options.transposed) {
    plain_form_unit_stride<operation>(t, a, x, options.upper, unit);
  } else if (options.upper == solve) {
    transposed_form_unit_stride<operation, chain_order::ascending>(t, a, x, unit);
  } else {
    transposed_form_unit_stride<operation, chain_order::descending>(t, a, x, unit);
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGLE_PATHS_HPP
