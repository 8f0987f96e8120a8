// The set of kernels a conformance run tests: one pointer per kernel, in the
// order of the names file. The checkers call kernels only through a set, so a
// test can hand them a faulty kernel and the program can test a loaded library.
#ifndef KESTRUN_BLAS2TEST_KERNEL_SET_H
#define KESTRUN_BLAS2TEST_KERNEL_SET_H

#include "level2/level2.h"

namespace kestrun::blas2test {

struct kernel_set {
  level2::sgemv_fn sgemv;
  level2::sgbmv_fn sgbmv;
  level2::ssymv_fn ssymv;
  level2::ssbmv_fn ssbmv;
  level2::sspmv_fn sspmv;
  level2::strmv_fn strmv;
  level2::stbmv_fn stbmv;
  level2::stpmv_fn stpmv;
  level2::strsv_fn strsv;
  level2::stbsv_fn stbsv;
  level2::stpsv_fn stpsv;
  level2::sger_fn sger;
  level2::ssyr_fn ssyr;
  level2::sspr_fn sspr;
  level2::ssyr2_fn ssyr2;
  level2::sspr2_fn sspr2;
};

// The project's own kernels, linked into the program.
const kernel_set& linked_kernels();

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_KERNEL_SET_H
