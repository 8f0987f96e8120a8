/* The sixteen single-precision Level 2 kernels of libkestrun-level2, declared
   with the Fortran calling convention of this platform, for C and C++ callers.
   The same kernels with values, enumerations and row-major support:
   <kestrun/level2_cblas.h>.

   Names: kestrun_ followed by the standard routine name and its Fortran
   underscore (kestrun_sgemv_ ... kestrun_sspr2_). The library defines no name
   that LAPACK or a BLAS also defines, so it can be linked beside them in any
   order and neither captures the other's calls. The standard names (sgemv_
   ..., cblas_sgemv ...) are exported only by the drop-in library
   libkestrun-level2-dropin (<kestrun/level2_dropin.h>), which replaces the
   standard routines for everything in the process, LAPACK included.

   Every argument is passed by address. Each option argument (TRANS, UPLO,
   DIAG) is a character string whose length follows as a hidden argument at the
   end of the list, one per option in order, as gfortran passes them. A kernel
   reads the first character of an option whatever length arrives, and a second
   character only when the length is at least 2, so C callers that pass no
   lengths, or garbage, are served as long as the option is one character.

   Invalid arguments: the kernel returns at once, every argument unchanged,
   nothing reported. Valid are: options among the literals each takes ("N",
   "T", "C"; "U", "L"; "U", "N"), upper case only (a lower-case option is
   invalid); M and N above zero; LDA at least
   M (sgemv, sger), N (full storage of order N), KL+KU+1 (sgbmv) or K+1
   (ssbmv, stbmv, stbsv). The band kernels differ in one point: ssbmv also
   requires K < N, while sgbmv sets no upper bound on KL and KU nor stbmv and
   stbsv on K, whose loops clip a band wider than the matrix. Increments are
   never tested; 0 is accepted. Matrices are column-major; element (i, j) of A is
   a[(j-1)*lda + (i-1)]. Packed storage, upper, n = 3: a11 a12 a22 a13 a23 a33;
   lower, n = 3: a11 a21 a31 a22 a32 a33.

   Threads: the kernels are reentrant and keep no state between calls; any
   number of threads may call them at once on arrays that do not overlap the
   arrays another call writes. A large call splits its output among the
   library's own worker threads (kestrun_set_num_threads below); its results
   are bit for bit those of one thread, whatever the number of threads. */
#ifndef KESTRUN_LEVEL2_H
#define KESTRUN_LEVEL2_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Type of a hidden string length, as gfortran passes it. */
typedef size_t kestrun_fortran_length;

/* y := alpha*op(A)*x + beta*y, A m-by-n in full storage. */
void kestrun_sgemv_(const char* trans, const int* m, const int* n, const float* alpha,
                    const float* a, const int* lda, const float* x, const int* incx,
                    const float* beta, float* y, const int* incy, kestrun_fortran_length trans_len);
/* y := alpha*op(A)*x + beta*y, A m-by-n in band storage, kl sub- and ku super-diagonals. */
void kestrun_sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
                    const float* alpha, const float* a, const int* lda, const float* x,
                    const int* incx, const float* beta, float* y, const int* incy,
                    kestrun_fortran_length trans_len);
/* y := alpha*A*x + beta*y, A symmetric, one triangle in full storage. */
void kestrun_ssymv_(const char* uplo, const int* n, const float* alpha, const float* a,
                    const int* lda, const float* x, const int* incx, const float* beta, float* y,
                    const int* incy, kestrun_fortran_length uplo_len);
/* y := alpha*A*x + beta*y, A symmetric band with k off-diagonals. */
void kestrun_ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha,
                    const float* a, const int* lda, const float* x, const int* incx,
                    const float* beta, float* y, const int* incy, kestrun_fortran_length uplo_len);
/* y := alpha*A*x + beta*y, A symmetric, packed. */
void kestrun_sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap,
                    const float* x, const int* incx, const float* beta, float* y, const int* incy,
                    kestrun_fortran_length uplo_len);
/* x := op(A)*x, A triangular in full storage. */
void kestrun_strmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len);
/* x := op(A)*x, A triangular band with k off-diagonals. */
void kestrun_stbmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const int* k, const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len);
/* x := op(A)*x, A triangular, packed. */
void kestrun_stpmv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* ap, float* x, const int* incx, kestrun_fortran_length uplo_len,
                    kestrun_fortran_length trans_len, kestrun_fortran_length diag_len);
/* Solves op(A)*x = b in place (b given in x), A triangular in full storage. */
void kestrun_strsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len);
/* Solves op(A)*x = b in place, A triangular band with k off-diagonals. */
void kestrun_stbsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const int* k, const float* a, const int* lda, float* x, const int* incx,
                    kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
                    kestrun_fortran_length diag_len);
/* Solves op(A)*x = b in place, A triangular, packed. */
void kestrun_stpsv_(const char* uplo, const char* trans, const char* diag, const int* n,
                    const float* ap, float* x, const int* incx, kestrun_fortran_length uplo_len,
                    kestrun_fortran_length trans_len, kestrun_fortran_length diag_len);
/* A := alpha*x*y' + A, A m-by-n in full storage. */
void kestrun_sger_(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
                   const float* y, const int* incy, float* a, const int* lda);
/* A := alpha*x*x' + A, A symmetric, one triangle in full storage. */
void kestrun_ssyr_(const char* uplo, const int* n, const float* alpha, const float* x,
                   const int* incx, float* a, const int* lda, kestrun_fortran_length uplo_len);
/* A := alpha*x*x' + A, A symmetric, packed. */
void kestrun_sspr_(const char* uplo, const int* n, const float* alpha, const float* x,
                   const int* incx, float* ap, kestrun_fortran_length uplo_len);
/* A := alpha*x*y' + alpha*y*x' + A, A symmetric, one triangle in full storage. */
void kestrun_ssyr2_(const char* uplo, const int* n, const float* alpha, const float* x,
                    const int* incx, const float* y, const int* incy, float* a, const int* lda,
                    kestrun_fortran_length uplo_len);
/* A := alpha*x*y' + alpha*y*x' + A, A symmetric, packed. */
void kestrun_sspr2_(const char* uplo, const int* n, const float* alpha, const float* x,
                    const int* incx, const float* y, const int* incy, float* ap,
                    kestrun_fortran_length uplo_len);

/* The number of threads one kernel call may use, caller's thread included.
   Initially KESTRUN_NUM_THREADS, else the first value of OMP_NUM_THREADS,
   else the number of processors in the process's affinity mask. 1 runs
   every call on the calling thread. A count below 1 restores that initial
   value (the environment read anew); counts above 1024 are taken as 1024.
   The setting applies to the whole process and to calls that start after
   it; a call that finds the workers busy with another thread's call runs
   on its own thread. Results never depend on it. */
void kestrun_set_num_threads(int count);
int kestrun_get_num_threads(void);

#ifdef __cplusplus
} /* extern "C" */

namespace kestrun {
namespace level2 {
using fortran_length = kestrun_fortran_length;

/* Pointer types of the kernels, so that a caller can hold a set of them and a
   test can put a faulty kernel in the place of a real one. */
using sgemv_fn = decltype(&kestrun_sgemv_);
using sgbmv_fn = decltype(&kestrun_sgbmv_);
using ssymv_fn = decltype(&kestrun_ssymv_);
using ssbmv_fn = decltype(&kestrun_ssbmv_);
using sspmv_fn = decltype(&kestrun_sspmv_);
using strmv_fn = decltype(&kestrun_strmv_);
using stbmv_fn = decltype(&kestrun_stbmv_);
using stpmv_fn = decltype(&kestrun_stpmv_);
using strsv_fn = decltype(&kestrun_strsv_);
using stbsv_fn = decltype(&kestrun_stbsv_);
using stpsv_fn = decltype(&kestrun_stpsv_);
using sger_fn = decltype(&kestrun_sger_);
using ssyr_fn = decltype(&kestrun_ssyr_);
using sspr_fn = decltype(&kestrun_sspr_);
using ssyr2_fn = decltype(&kestrun_ssyr2_);
using sspr2_fn = decltype(&kestrun_sspr2_);
} /* namespace level2 */
} /* namespace kestrun */
#endif

#endif /* KESTRUN_LEVEL2_H */
