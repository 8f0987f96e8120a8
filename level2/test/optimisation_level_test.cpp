// The kernel sources built at -O0 and at -O3 (two loadable libraries, loaded
// side by side) store the same values bit for bit over every kernel's grid.
#include <gtest/gtest.h>

#include "level2/test/grid_compare.hpp"

namespace kestrun::level2::test {
namespace {

TEST(OptimisationLevels, O0AndO3StoreTheSameValues) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const kernel_set unoptimised = loaded_kernel_set(KESTRUN_LEVEL2_O0_LIBRARY);
  const kernel_set optimised = loaded_kernel_set(KESTRUN_LEVEL2_O3_LIBRARY);

  const int compared = expect_same_grids(unoptimised, optimised);

  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kestrun::level2::test
