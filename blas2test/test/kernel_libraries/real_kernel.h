// The real kernel behind a test library's own definition of the same symbol:
// the next definition in load order, which is the project's drop-in kernel
// library the test library depends on.
#ifndef KESTRUN_BLAS2TEST_TEST_REAL_KERNEL_H
#define KESTRUN_BLAS2TEST_TEST_REAL_KERNEL_H

#include <dlfcn.h>

#include <cstdlib>

namespace kestrun::blas2test::test {

template <typename kernel_fn>
kernel_fn real_kernel(const char* symbol) {
  void* address = dlsym(RTLD_NEXT, symbol);
  if (address == nullptr) {
    std::abort();  // the test library was linked without the kernel library
  }
  return reinterpret_cast<kernel_fn>(address);
}

}  // namespace kestrun::blas2test::test

#endif  // KESTRUN_BLAS2TEST_TEST_REAL_KERNEL_H
