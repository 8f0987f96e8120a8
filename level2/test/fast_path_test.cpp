// The library's kernels, fast paths included, store bit for bit what the plain
// renderings of their loops store, over every kernel's grid of calls.
#include <gtest/gtest.h>

#include "level2/test/grid_compare.hpp"
#include "level2/test/plain_loops.hpp"

namespace kestrun::level2::test {
namespace {

TEST(FastPaths, StoreWhatThePlainLoopsStore) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }

  const int compared = expect_same_grids(plain::plain_kernel_set(), linked_kernel_set());

  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kestrun::level2::test
