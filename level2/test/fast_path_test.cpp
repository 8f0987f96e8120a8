// The library's kernels, fast paths included (those chosen for this
// processor, and the four-lane ones), store bit for bit what the plain
// renderings of their loops store, over every kernel's grid of calls and the
// wide-band grids.
#include <gtest/gtest.h>

#include "level2/test/grid_compare.hpp"
#include "level2/test/plain_loops.hpp"

namespace kestrun::level2::test {
namespace {

TEST(FastPaths, StoreWhatThePlainLoopsStore) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }

  const int compared =
      expect_same_grids(plain::plain_kernel_set(), linked_kernel_set()) +
      expect_same_grids(plain::plain_kernel_set(), linked_kernel_set(), wide_band_grids());

  EXPECT_GT(compared, 0);
}

// The same for the paths of processors without eight-lane vectors, from the
// kernel sources built to use four lanes only.
TEST(FastPaths, FourLanePathsStoreWhatThePlainLoopsStore) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const kernel_set four_lanes = loaded_kernel_set(KESTRUN_LEVEL2_FOUR_LANES_LIBRARY);

  const int compared = expect_same_grids(plain::plain_kernel_set(), four_lanes) +
                       expect_same_grids(plain::plain_kernel_set(), four_lanes, wide_band_grids());

  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kestrun::level2::test
