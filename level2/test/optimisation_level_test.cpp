// The kernel sources built at -O0 and at -O3 (two loadable libraries, loaded
// side by side) store the same values bit for bit over every kernel's grid.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "level2/test/grid_compare.hpp"

namespace kestrun::level2::test {
namespace {

// Opens `path` privately (its symbols do not mix with other libraries') and
// fills a kernel set from it; kernels it lacks stay null.
kernel_set load_kernels(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  kernel_set set;
  if (library == nullptr) {
    return set;
  }
  const auto find = [library](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
  };
  find(set.sgemv, "sgemv_");
  find(set.sgbmv, "sgbmv_");
  find(set.ssymv, "ssymv_");
  find(set.ssbmv, "ssbmv_");
  find(set.sspmv, "sspmv_");
  find(set.strmv, "strmv_");
  find(set.stbmv, "stbmv_");
  find(set.stpmv, "stpmv_");
  find(set.strsv, "strsv_");
  find(set.stbsv, "stbsv_");
  find(set.stpsv, "stpsv_");
  find(set.sger, "sger_");
  find(set.ssyr, "ssyr_");
  find(set.sspr, "sspr_");
  find(set.ssyr2, "ssyr2_");
  find(set.sspr2, "sspr2_");
  return set;  // kept loaded until the process ends
}

TEST(OptimisationLevels, O0AndO3StoreTheSameValues) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const kernel_set unoptimised = load_kernels(KESTRUN_LEVEL2_O0_LIBRARY);
  const kernel_set optimised = load_kernels(KESTRUN_LEVEL2_O3_LIBRARY);

  const int compared = expect_same_grids(unoptimised, optimised);

  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kestrun::level2::test
