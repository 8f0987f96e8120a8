// A set of the sixteen kernels as function pointers, so that one test can run
// the library's kernels, the plain loops of plain_loops.hpp, or the kernels of
// a library loaded at run time through the same code. A null entry is a kernel
// the set does not provide; tests skip it.
#ifndef KESTRUN_LEVEL2_TEST_KERNEL_SET_HPP
#define KESTRUN_LEVEL2_TEST_KERNEL_SET_HPP

#include "level2/level2.h"

namespace kestrun::level2::test {

struct kernel_set {
  sgemv_fn sgemv = nullptr;
  sgbmv_fn sgbmv = nullptr;
  ssymv_fn ssymv = nullptr;
  ssbmv_fn ssbmv = nullptr;
  sspmv_fn sspmv = nullptr;
  strmv_fn strmv = nullptr;
  stbmv_fn stbmv = nullptr;
  stpmv_fn stpmv = nullptr;
  strsv_fn strsv = nullptr;
  stbsv_fn stbsv = nullptr;
  stpsv_fn stpsv = nullptr;
  sger_fn sger = nullptr;
  ssyr_fn ssyr = nullptr;
  sspr_fn sspr = nullptr;
  ssyr2_fn ssyr2 = nullptr;
  sspr2_fn sspr2 = nullptr;
};

// The kernels linked into the test program (kestrun::level2).
inline kernel_set linked_kernel_set() {
  return {sgemv_, sgbmv_, ssymv_, ssbmv_, sspmv_, strmv_, stbmv_, stpmv_,
          strsv_, stbsv_, stpsv_, sger_,  ssyr_,  sspr_,  ssyr2_, sspr2_};
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_KERNEL_SET_HPP
