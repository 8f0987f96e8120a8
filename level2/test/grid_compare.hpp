// Kernel sets loaded from a library, bit-for-bit comparison of two kernel
// sets over every kernel grid, and the check that the build computes its
// floats as IEEE single precision (the 32-bit x87 build keeps excess
// precision and cannot be bit-exact).
#ifndef KESTRUN_LEVEL2_TEST_GRID_COMPARE_HPP
#define KESTRUN_LEVEL2_TEST_GRID_COMPARE_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "level2/test/kernel_grids.hpp"
#include <kestrun/level2_kernel_set.h>
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

inline bool floats_are_single_precision() { return FLT_EVAL_METHOD == 0; }

// Opens the kernel library at `path` privately (its symbols do not mix with
// other libraries') and fills a kernel set from it; kernels it lacks stay
// null. The library stays loaded until the process ends.
inline kernel_set loaded_kernel_set(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  kernel_set set;
  if (library == nullptr) {
    return set;
  }
  for_each_kernel(set, [library](const char* symbol, auto& entry) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, symbol));
  });
  return set;
}

// For a grid whose kernel both sets provide, on ordinary and on special
// values: every record of `tested` equals the corresponding record of
// `reference` bit for bit, NaN payloads aside (first_difference). Reports the
// first differing call of each kind of values. Returns whether the sets were
// compared (both provide the kernel).
inline bool expect_same_grid(const kernel_set& reference, const kernel_set& tested,
                             const kernel_grid& grid) {
  bool compared = false;
  for (const grid_values values : {grid_values::ordinary, grid_values::special}) {
    const char* kind = values == grid_values::ordinary ? "ordinary" : "special";
    const std::vector<call_record> expected = grid.run(reference, values);
    const std::vector<call_record> actual = grid.run(tested, values);
    if (expected.empty() || actual.empty()) {
      continue;
    }
    compared = true;
    if (expected.size() != actual.size()) {
      ADD_FAILURE() << grid.name << " (" << kind << " values): " << expected.size()
                    << " calls against " << actual.size();
      continue;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const long at = first_difference(expected[i].arrays, actual[i].arrays);
      if (at >= 0) {
        ADD_FAILURE() << grid.name << " (" << kind << " values) differs in call " << i << " ("
                      << expected[i].description << ") at array element " << at;
        break;
      }
    }
  }
  return compared;
}

// Every grid of kernel_grids() and wide_band_grids(), for parameterised tests.
inline std::vector<kernel_grid> every_grid() {
  std::vector<kernel_grid> all(kernel_grids().begin(), kernel_grids().end());
  all.insert(all.end(), wide_band_grids().begin(), wide_band_grids().end());
  return all;
}

// A test name for a grid parameter.
inline std::string grid_test_name(const testing::TestParamInfo<kernel_grid>& info) {
  return info.param.name;
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_GRID_COMPARE_HPP
