// The library's kernels, fast paths included (those chosen for this
// processor, and the four-lane ones), store bit for bit what the plain
// renderings of their loops store, over every kernel's grid of calls and the
// wide-band grids: one test per grid.
#include <gtest/gtest.h>

#include "level2/test/grid_compare.hpp"
#include "level2/test/plain_loops.hpp"

namespace kestrun::level2::test {
namespace {

class FastPaths : public testing::TestWithParam<kernel_grid> {};

TEST_P(FastPaths, StoreWhatThePlainLoopsStore) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  EXPECT_TRUE(expect_same_grid(plain::plain_kernel_set(), linked_kernel_set(), GetParam()));
}

// The same for the paths of processors without eight-lane vectors, from the
// kernel sources built to use four lanes only.
TEST_P(FastPaths, FourLanePathsStoreWhatThePlainLoopsStore) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  static const kernel_set four_lanes = loaded_kernel_set(KESTRUN_LEVEL2_FOUR_LANES_LIBRARY);
  EXPECT_TRUE(expect_same_grid(plain::plain_kernel_set(), four_lanes, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryGrid, FastPaths, testing::ValuesIn(every_grid()), grid_test_name);

}  // namespace
}  // namespace kestrun::level2::test
