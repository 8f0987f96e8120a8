// The loops of a triangular product or solve over a triangle description
// (full, band or packed storage) that serve every storage form: the plan's
// loops (the one-column loops for any increment), or its four lanes (the
// "N" forms' column blocks, the transposed forms' chains).
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGLE_PATHS_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGLE_PATHS_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/plain_form_blocks.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/transposed_form_chains.hpp"
#include "level2/internal/triangular_any_increment.hpp"

namespace kestrun::level2::internal {

// x := op(A)·x (product) or the solution z of op(A)·z = x (solve), in place,
// for the triangle t stored in a and valid arguments, by the loops (path
// loops) or the four-lane path (four_lanes, unit increment).
template <triangular_operation operation, class Triangle>
void triangle_paths(kernel_path path, const Triangle& t, const float* a, float* x, int incx,
                    triangular_options options) {
  constexpr bool solve = operation == triangular_operation::solve;
  const bool unit = options.unit_diagonal;
  if (path == kernel_path::loops) {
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
