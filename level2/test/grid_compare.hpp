// Bit-for-bit comparison of two kernel sets over every kernel grid, and the
// check that the build computes its floats as IEEE single precision (the
// 32-bit x87 build keeps excess precision and cannot be bit-exact).
#ifndef KESTRUN_LEVEL2_TEST_GRID_COMPARE_HPP
#define KESTRUN_LEVEL2_TEST_GRID_COMPARE_HPP

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "level2/test/kernel_grids.hpp"
#include "level2/test/kernel_set.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

inline bool floats_are_single_precision() { return FLT_EVAL_METHOD == 0; }

// For every grid whose kernel both sets provide: every record of `tested`
// equals the corresponding record of `reference` bit for bit. Reports the
// first differing call of each kernel. Returns the number of kernels compared.
inline int expect_same_grids(const kernel_set& reference, const kernel_set& tested) {
  int compared = 0;
  for (const kernel_grid& grid : kernel_grids()) {
    SCOPED_TRACE(grid.kernel);
    const std::vector<call_record> expected = grid.run(reference);
    const std::vector<call_record> actual = grid.run(tested);
    if (expected.empty() || actual.empty()) {
      continue;
    }
    ++compared;
    if (expected.size() != actual.size()) {
      ADD_FAILURE() << grid.kernel << ": " << expected.size() << " calls against " << actual.size();
      continue;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const long at = first_difference(expected[i].arrays, actual[i].arrays);
      if (at >= 0) {
        ADD_FAILURE() << grid.kernel << " differs in call " << i << " (" << expected[i].description
                      << ") at array element " << at;
        break;
      }
    }
  }
  return compared;
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_GRID_COMPARE_HPP
