// Every build that computes in IEEE single precision (64-bit, 32-bit SSE, any
// optimisation level) stores the same values: the hash of each kernel's grid
// of calls equals a value recorded once and shared by all those builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "level2/test/grid_compare.hpp"

namespace kestrun::level2::test {
namespace {

struct recorded_hash {
  const char* kernel;
  std::uint64_t ordinary;  // grid on ordinary values
  std::uint64_t special;   // grid on special values (signed zeros, infinities, NaN)
};

// Recorded from the plain loops; on a change of a grid, the failure message
// prints the new value to review and paste here.
const recorded_hash recorded_hashes[] = {
    {"sgemv", 0xadcdde2a0dd65c01, 0x3e6cad246177d452},
    {"sgbmv", 0x5ec636daa494db5f, 0x7e247c6d9e04d307},
    {"ssymv", 0x503f486feec7fa70, 0x833fffb2e9699cc6},
    {"ssbmv", 0x738a9bee6cd7af3e, 0xdce08f494fc3c230},
    {"sspmv", 0xdb3e07ab11f73c23, 0x6ce680ab6ede42db},
    {"strmv", 0xf9cc8e5fdd251366, 0x465f04ceb3cbd823},
    {"stbmv", 0x78c871e2cd1e9b2d, 0x5494cee658b10475},
    {"stpmv", 0xf622d0d666f4b848, 0xd4b2d92236c82391},
    {"strsv", 0x821ac9d73c9ba858, 0x26eeff1cb5596bdf},
    {"stbsv", 0x2bf19ed3c67068a1, 0xe7053d9bd0587633},
    {"stpsv", 0x021cb9b1999eb9f5, 0xd59aeb75fca3bafb},
    {"sger", 0x80d8531b1faad8a2, 0x74f27e27473d83e0},
    {"ssyr", 0x3911a6626f69532f, 0x6875697e619051da},
    {"sspr", 0x855671730b0e4fe8, 0x46275bc5364ac148},
    {"ssyr2", 0x9ab206e3fec38f36, 0xd6afeaa3b8afd517},
    {"sspr2", 0x09ba11ad93b48ead, 0x9ddb9371972e10b6},
};

std::string hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The grid of kernel_grids() named `kernel`, or nullptr.
const kernel_grid* grid_of(std::string_view kernel) {
  for (const kernel_grid& grid : kernel_grids()) {
    if (grid.name == kernel) {
      return &grid;
    }
  }
  return nullptr;
}

void PrintTo(const recorded_hash& recorded, std::ostream* out) { *out << recorded.kernel; }

class CrossBuild : public testing::TestWithParam<recorded_hash> {};

TEST_P(CrossBuild, GridHashEqualsRecordedValue) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const recorded_hash& recorded = GetParam();
  const kernel_grid* grid = grid_of(recorded.kernel);
  ASSERT_NE(grid, nullptr) << "no grid named " << recorded.kernel << " for its recorded hash";
  const kernel_set kernels = linked_kernel_set();
  EXPECT_EQ(hex(hash_records(grid->run(kernels, grid_values::ordinary))), hex(recorded.ordinary))
      << recorded.kernel << ", ordinary values";
  EXPECT_EQ(hex(hash_records(grid->run(kernels, grid_values::special))), hex(recorded.special))
      << recorded.kernel << ", special values";
}

INSTANTIATE_TEST_SUITE_P(EveryRecordedHash, CrossBuild, testing::ValuesIn(recorded_hashes),
                         [](const testing::TestParamInfo<recorded_hash>& info) {
                           return std::string(info.param.kernel);
                         });

// Every grid has its recorded hash, and each only one.
TEST(CrossBuildRecords, EveryGridHasOneRecordedHash) {
  for (const kernel_grid& grid : kernel_grids()) {
    int records = 0;
    for (const recorded_hash& recorded : recorded_hashes) {
      records += std::string_view(recorded.kernel) == grid.name ? 1 : 0;
    }
    EXPECT_EQ(records, 1) << grid.name;
  }
}

}  // namespace
}  // namespace kestrun::level2::test
