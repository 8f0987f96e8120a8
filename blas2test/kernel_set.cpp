// The project's own sixteen kernels as a kernel set.
#include "blas2test/kernel_set.h"

namespace kestrun::blas2test {

const kernel_set& linked_kernels() {
  static constexpr kernel_set kernels{
      sgemv_, sgbmv_, ssymv_, ssbmv_, sspmv_, strmv_, stbmv_, stpmv_,
      strsv_, stbsv_, stpsv_, sger_,  ssyr_,  sspr_,  ssyr2_, sspr2_,
  };
  return kernels;
}

}  // namespace kestrun::blas2test
