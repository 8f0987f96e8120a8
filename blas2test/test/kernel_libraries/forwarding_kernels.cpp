// The sixteen kernels of a test library, each forwarding to the project's
// kernel of the same name, so that the library itself defines every kernel
// the program takes. They are weak: a test library's own definition of a
// kernel (the fault it carries) takes the place of its forwarder.
#include <kestrun/level2.h>

#include "blas2test/test/kernel_libraries/real_kernel.h"

using kestrun::blas2test::test::real_kernel;
namespace level2 = kestrun::level2;
using length = kestrun_fortran_length;

extern "C" {

// A strong sgemv_ linked into the same library replaces this one without a duplicate-symbol error;
// without the weak attribute, libraries such as faulty_sgemv.cpp's could not link both
// definitions.
[[gnu::weak]] void sgemv_(const char* trans, const int* m, const int* n, const float* alpha,
                          const float* a, const int* lda, const float* x, const int* incx,
                          const float* beta, float* y, const int* incy, length trans_len) {
  // The lookup runs once, on the first call, and later calls reuse the pointer. It has to search
  // past this library, because a plain lookup of sgemv_ could find this forwarder again and
  // recurse without end. If no later definition exists, real_kernel aborts the process.
  static const auto real = real_kernel<level2::sgemv_fn>("sgemv_");
  // Arguments go on untouched and unchecked, invalid options and sizes included, so the project's
  // kernel alone decides how to treat them. The pointers are the caller's own, so y is updated in
  // place.
  real(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
}

[[gnu::weak]] void sgbmv_(const char* trans, const int* m, const int* n, const int* kl,
                          const int* ku, const float* alpha, const float* a, const int* lda,
                          const float* x, const int* incx, const float* beta, float* y,
                          const int* incy, length trans_len) {
  // The type and the string must name the same kernel: real_kernel casts the address with
  // reinterpret_cast, so the compiler cannot notice a mismatch.
  static const auto real = real_kernel<level2::sgbmv_fn>("sgbmv_");
  // kl and ku have the same type, as do m and n, so swapping two of them would still compile and
  // would hand the real kernel a different band.
  real(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, trans_len);
}

[[gnu::weak]] void ssymv_(const char* uplo, const int* n, const float* alpha, const float* a,
                          const int* lda, const float* x, const int* incx, const float* beta,
                          float* y, const int* incy, length uplo_len) {
  static const auto real = real_kernel<level2::ssymv_fn>("ssymv_");
  // The trailing length is passed by value and belongs to uplo, the only character argument here.
  real(uplo, n, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
}

[[gnu::weak]] void ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha,
                          const float* a, const int* lda, const float* x, const int* incx,
                          const float* beta, float* y, const int* incy, length uplo_len) {
  static const auto real = real_kernel<level2::ssbmv_fn>("ssbmv_");
  real(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
}

// A packed triangle is stored without gaps, n(n+1)/2 elements or 10 for n = 4, so there is no lda
// to forward.
[[gnu::weak]] void sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap,
                          const float* x, const int* incx, const float* beta, float* y,
                          const int* incy, length uplo_len) {
  static const auto real = real_kernel<level2::sspmv_fn>("sspmv_");
  real(uplo, n, alpha, ap, x, incx, beta, y, incy, uplo_len);
}

[[gnu::weak]] void strmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* a, const int* lda, float* x, const int* incx,
                          length uplo_len, length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::strmv_fn>("strmv_");
  // Three character arguments bring three lengths, which follow all other arguments in the order
  // of their characters. x is both input and result, hence not const.
  real(uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

// further_grid_faults.cpp replaces all six triangular kernels in its crossed-pairs build, but only
// stbsv_ in its misstep build, where this forwarder stays in use.
[[gnu::weak]] void stbmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                          const int* k, const float* a, const int* lda, float* x, const int* incx,
                          length uplo_len, length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stbmv_fn>("stbmv_");
  real(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

[[gnu::weak]] void stpmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* ap, float* x, const int* incx, length uplo_len,
                          length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stpmv_fn>("stpmv_");
  real(uplo, trans, diag, n, ap, x, incx, uplo_len, trans_len, diag_len);
}

[[gnu::weak]] void strsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* a, const int* lda, float* x, const int* incx,
                          length uplo_len, length trans_len, length diag_len) {
  // strsv_ takes the same parameter list as strmv_, so the symbol string alone makes this a solve
  // and not a product; a wrong string would compile and run.
  static const auto real = real_kernel<level2::strsv_fn>("strsv_");
  real(uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

[[gnu::weak]] void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                          const int* k, const float* a, const int* lda, float* x, const int* incx,
                          length uplo_len, length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stbsv_fn>("stbsv_");
  real(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

[[gnu::weak]] void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* ap, float* x, const int* incx, length uplo_len,
                          length trans_len, length diag_len) {
  static const auto real = real_kernel<level2::stpsv_fn>("stpsv_");
  real(uplo, trans, diag, n, ap, x, incx, uplo_len, trans_len, diag_len);
}

// With no character argument there is no trailing length. The matrix a is the output here, while x
// and y are only read.
[[gnu::weak]] void sger_(const int* m, const int* n, const float* alpha, const float* x,
                         const int* incx, const float* y, const int* incy, float* a,
                         const int* lda) {
  static const auto real = real_kernel<level2::sger_fn>("sger_");
  real(m, n, alpha, x, incx, y, incy, a, lda);
}

// reporting_kernels.cpp overrides this kernel and sgemv_, and relies on the forwarders for the
// other fourteen.
[[gnu::weak]] void ssyr_(const char* uplo, const int* n, const float* alpha, const float* x,
                         const int* incx, float* a, const int* lda, length uplo_len) {
  static const auto real = real_kernel<level2::ssyr_fn>("ssyr_");
  real(uplo, n, alpha, x, incx, a, lda, uplo_len);
}

[[gnu::weak]] void sspr_(const char* uplo, const int* n, const float* alpha, const float* x,
                         const int* incx, float* ap, length uplo_len) {
  static const auto real = real_kernel<level2::sspr_fn>("sspr_");
  real(uplo, n, alpha, x, incx, ap, uplo_len);
}

[[gnu::weak]] void ssyr2_(const char* uplo, const int* n, const float* alpha, const float* x,
                          const int* incx, const float* y, const int* incy, float* a,
                          const int* lda, length uplo_len) {
  static const auto real = real_kernel<level2::ssyr2_fn>("ssyr2_");
  // lda comes before the length, since lengths stay last even when the output matrix is near the
  // end of the list.
  real(uplo, n, alpha, x, incx, y, incy, a, lda, uplo_len);
}

// Each forwarder must stay even if no test overrides it: the program refuses a library that lacks
// a kernel, and a definition found only in a dependency does not count.
[[gnu::weak]] void sspr2_(const char* uplo, const int* n, const float* alpha, const float* x,
                          const int* incx, const float* y, const int* incy, float* ap,
                          length uplo_len) {
  static const auto real = real_kernel<level2::sspr2_fn>("sspr2_");
  real(uplo, n, alpha, x, incx, y, incy, ap, uplo_len);
}

}  // extern "C"
