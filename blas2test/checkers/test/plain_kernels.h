// Plain kernels written in the tests from the published Level 2 operations:
// straightforward loops over element accessors, with the validity rule (an
// invalid call returns at once and changes nothing), so the checker tests do
// not depend on the project's optimised kernels.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_TEST_PLAIN_KERNELS_H
#define KESTRUN_BLAS2TEST_CHECKERS_TEST_PLAIN_KERNELS_H

#include "blas2test/kernel_set.h"

namespace kestrun::blas2test::test {

const kernel_set& plain_kernels();

}  // namespace kestrun::blas2test::test

#endif  // KESTRUN_BLAS2TEST_CHECKERS_TEST_PLAIN_KERNELS_H
