// The set of kernels a conformance run tests: the kernel library's set of
// sixteen pointers, in the order of the names file. The checkers call kernels
// only through a set, so a test can hand them a faulty kernel and the program
// can test a loaded library.
#ifndef KESTRUN_BLAS2TEST_KERNEL_SET_H
#define KESTRUN_BLAS2TEST_KERNEL_SET_H

#include <kestrun/level2_kernel_set.h>

namespace kestrun::blas2test {

using level2::kernel_set;
using level2::linked_kernel_set;

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_KERNEL_SET_H
