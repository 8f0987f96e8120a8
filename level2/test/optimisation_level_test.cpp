// The kernel sources built at -O0 and at -O3 (two loadable libraries, loaded
// side by side) store the same values bit for bit over every grid: one test
// per grid.
#include <gtest/gtest.h>

#include "level2/test/grid_compare.hpp"

namespace kestrun::level2::test {
namespace {

class OptimisationLevels : public testing::TestWithParam<kernel_grid> {};

TEST_P(OptimisationLevels, O0AndO3StoreTheSameValues) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  static const kernel_set unoptimised = loaded_kernel_set(KESTRUN_LEVEL2_O0_LIBRARY);
  static const kernel_set optimised = loaded_kernel_set(KESTRUN_LEVEL2_O3_LIBRARY);
  EXPECT_TRUE(expect_same_grid(unoptimised, optimised, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryGrid, OptimisationLevels, testing::ValuesIn(every_grid()),
                         grid_test_name);

}  // namespace
}  // namespace kestrun::level2::test
