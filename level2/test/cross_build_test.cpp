// Every build that computes in IEEE single precision (64-bit, 32-bit SSE, any
// optimisation level) stores the same values: the hash of each kernel's grid
// of calls equals a value recorded once and shared by all those builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "level2/test/grid_compare.hpp"

namespace kestrun::level2::test {
namespace {

struct recorded_hash {
  const char* kernel;
  std::uint64_t hash;
};

// Recorded from the plain loops; on a change of a grid, the failure message
// prints the new value to review and paste here.
const recorded_hash recorded_hashes[] = {
    {"sgemv", 0xadcdde2a0dd65c01}, {"sgbmv", 0x5ec636daa494db5f}, {"ssymv", 0x503f486feec7fa70},
    {"ssbmv", 0x738a9bee6cd7af3e}, {"sspmv", 0xdb3e07ab11f73c23}, {"strmv", 0xf9cc8e5fdd251366},
    {"stbmv", 0x78c871e2cd1e9b2d}, {"stpmv", 0xf622d0d666f4b848}, {"strsv", 0x821ac9d73c9ba858},
    {"stbsv", 0x2bf19ed3c67068a1}, {"stpsv", 0x021cb9b1999eb9f5}, {"sger", 0x80d8531b1faad8a2},
    {"ssyr", 0x3911a6626f69532f},  {"sspr", 0x855671730b0e4fe8},  {"ssyr2", 0x9ab206e3fec38f36},
    {"sspr2", 0x09ba11ad93b48ead},
};

TEST(CrossBuild, GridHashesEqualRecordedValues) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const kernel_set kernels = linked_kernel_set();

  for (const recorded_hash& recorded : recorded_hashes) {
    SCOPED_TRACE(recorded.kernel);
    for (const kernel_grid& grid : kernel_grids()) {
      if (std::string_view(grid.kernel) != recorded.kernel) {
        continue;
      }
      char actual[32];
      std::snprintf(actual, sizeof actual, "0x%016llx",
                    static_cast<unsigned long long>(hash_records(grid.run(kernels))));
      char expected[32];
      std::snprintf(expected, sizeof expected, "0x%016llx",
                    static_cast<unsigned long long>(recorded.hash));

      EXPECT_STREQ(actual, expected);
    }
  }
}

}  // namespace
}  // namespace kestrun::level2::test
