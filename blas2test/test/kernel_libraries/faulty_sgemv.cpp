// A kernel library for the tests: the project's kernels, except that sgemv
// carries the fault named by BLAS2TEST_SGEMV_FAULT; one library is built per
// fault. The faults after the real call strike on valid calls only (a valid
// TRANS, M > 0 and N > 0); those before it change what the real kernel gets.
#include <kestrun/level2.h>

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "blas2test/test/kernel_libraries/real_kernel.h"

namespace {

constexpr std::string_view fault = BLAS2TEST_SGEMV_FAULT;

}  // namespace

extern "C" void sgemv_(const char* trans, const int* m, const int* n, const float* alpha,
                       const float* a, const int* lda, const float* x, const int* incx,
                       const float* beta, float* y, const int* incy,
                       kestrun_fortran_length trans_len) {
  static const auto real =
      kestrun::blas2test::test::real_kernel<kestrun::level2::sgemv_fn>("sgemv_");
  const float one = 1.0F;
  if constexpr (fault == "takes C as invalid") {
    if (*trans == 'C') {
      return;
    }
  } else if constexpr (fault == "rejects INCX = 0") {
    if (*incx == 0) {
      return;
    }
  } else if constexpr (fault == "does not check LDA") {
    if (*lda >= 1 && *lda < *m) {
      real(trans, m, n, alpha, a, m, x, incx, beta, y, incy, trans_len);
      return;
    }
  } else if constexpr (fault == "takes lower-case options") {
    const char upper = static_cast<char>(*trans == 'n'   ? 'N'
                                         : *trans == 't' ? 'T'
                                         : *trans == 'c' ? 'C'
                                                         : *trans);
    real(&upper, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
    return;
  } else if constexpr (fault == "multiplies y by beta = 0") {
    const bool transposed_call = *trans == 'T' || *trans == 'C';
    if ((transposed_call || *trans == 'N') && *m > 0 && *n > 0) {
      const int count = transposed_call ? *n : *m;
      for (int i = 0; i < count; ++i) {
        y[i * std::abs(*incy)] *= *beta;
      }
      real(trans, m, n, alpha, a, lda, x, incx, &one, y, incy, trans_len);
      return;
    }
  }
  real(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
  const bool transposed = *trans == 'T' || *trans == 'C';
  if (!(transposed || *trans == 'N') || *m <= 0 || *n <= 0) {
    return;
  }
  const int leny = transposed ? *n : *m;
  if constexpr (fault == "writes y[-1]") {
    y[-1] = y[0];
  } else if constexpr (fault == "writes the gaps of y") {
    if (std::abs(*incy) == 2 && leny > 1) {
      y[1] = y[0];
    }
  } else if constexpr (fault == "writes past the last element of y") {
    // The first position after the last used element of y.
    y[1 + (leny - 1) * std::abs(*incy)] = y[0];
  } else if constexpr (fault == "writes a[lda*n]") {
    const_cast<float*>(a)[*lda * *n] = 0.0F;
  } else if constexpr (fault == "raises SIGSEGV") {
    std::raise(SIGSEGV);
  } else if constexpr (fault == "aborts") {
    std::abort();
  } else if constexpr (fault == "reads the column of a zero x element") {
    if (*trans == 'N') {
      for (int j = 1; j <= *n; ++j) {
        const float xj = x[*incx > 0 ? (j - 1) * *incx : (*n - j) * -*incx];
        if (std::fpclassify(xj) == FP_ZERO) {
          for (int i = 1; i <= *m; ++i) {
            y[*incy > 0 ? (i - 1) * *incy : (*m - i) * -*incy] +=
                *alpha * a[(j - 1) * *lda + i - 1] * xj;
          }
        }
      }
    }
  } else if constexpr (fault == "loops forever") {
    for (volatile bool forever = true; forever;) {
    }
  } else if constexpr (fault == "exits with status 0") {
    std::exit(0);
  } else if constexpr (fault == "prints a line") {
    static bool printed = false;
    if (!printed) {
      printed = true;
      std::printf("a line from sgemv\n");
    }
  } else if constexpr (fault == "closes the program's descriptors") {
    static bool closed = false;
    if (!closed) {
      closed = true;
      for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        ::close(descriptor);
      }
    }
  } else if constexpr (fault == "leaves a process running") {
    // Once: a process that holds standard output and the program's other
    // descriptors and waits for ever; its pid goes to grandchild.pid in the
    // current directory.
    static bool forked = false;
    if (!forked) {
      forked = true;
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) {
          ::pause();
        }
      }
      if (FILE* file = std::fopen("grandchild.pid", "w")) {
        std::fprintf(file, "%d\n", static_cast<int>(pid));
        std::fclose(file);
      }
    }
  }
}
