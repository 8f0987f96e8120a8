// The drop-in library libkestrun-level2-dropin: the sixteen kernels of
// libkestrun-level2 under the standard names, for Fortran programs that want
// those names, for `blas2test --kernels`, and for preloading.
//
// It exports exactly the standard Fortran names sgemv_ ... sspr2_ (declared
// below; the conventions are those of <kestrun/level2.h>) and the standard C
// interface's names cblas_sgemv ... cblas_sspr2 (the functions of
// <kestrun/level2_cblas.h>; programs written against the standard C interface
// keep including their own standard header and link this library).
//
// It REPLACES THE STANDARD ROUTINES FOR EVERYTHING IN THE PROCESS: once it is
// linked or preloaded, every call of sgemv_ ... sspr2_ and cblas_sgemv ...
// cblas_sspr2, from LAPACK and from any other library as much as from the
// program, reaches these kernels, whatever the link order. They differ from
// the usual BLAS: options are upper-case letters matched exactly (a
// lower-case "u" or "n", which LAPACK and a BLAS accept and which LAPACK
// routines pass on from their callers, makes the call do nothing), and an
// invalid argument is never reported (no xerbla, no message: the call just has
// no effect). Link it only into programs whose every caller of these names
// passes upper-case options; everyone else links libkestrun-level2, which
// defines no standard name.
//
// Installed in <libdir>/kestrun/, where the linker does not find it unless
// asked: -L<libdir>/kestrun -lkestrun-level2-dropin (CMake: kestrun::level2_dropin).
//
// Threads: the kernels are reentrant and keep no state between calls.
#ifndef KESTRUN_LEVEL2_DROPIN_H
#define KESTRUN_LEVEL2_DROPIN_H

#include <kestrun/level2.h>

#ifdef __cplusplus
extern "C" {
#endif

// y := alpha*op(A)*x + beta*y, A m-by-n in full storage.
void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, kestrun_fortran_length trans_len);
// y := alpha*op(A)*x + beta*y, A m-by-n in band storage, kl sub- and ku super-diagonals.
void sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
            const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
            const float* beta, float* y, const int* incy, kestrun_fortran_length trans_len);
// y := alpha*A*x + beta*y, A symmetric, one triangle in full storage.
void ssymv_(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy,
            kestrun_fortran_length uplo_len);
// y := alpha*A*x + beta*y, A symmetric band with k off-diagonals.
void ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, kestrun_fortran_length uplo_len);
// y := alpha*A*x + beta*y, A symmetric, packed.
void sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap, const float* x,
            const int* incx, const float* beta, float* y, const int* incy,
            kestrun_fortran_length uplo_len);
// x := op(A)*x, A triangular in full storage.
void strmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len);
// x := op(A)*x, A triangular band with k off-diagonals.
void stbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len);
// x := op(A)*x, A triangular, packed.
void stpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len);
// Solves op(A)*x = b in place (b given in x), A triangular in full storage.
void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len);
// Solves op(A)*x = b in place, A triangular band with k off-diagonals.
void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len);
// Solves op(A)*x = b in place, A triangular, packed.
void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len);
// A := alpha*x*y' + A, A m-by-n in full storage.
void sger_(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
           const float* y, const int* incy, float* a, const int* lda);
// A := alpha*x*x' + A, A symmetric, one triangle in full storage.
void ssyr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
           float* a, const int* lda, kestrun_fortran_length uplo_len);
// A := alpha*x*x' + A, A symmetric, packed.
void sspr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
           float* ap, kestrun_fortran_length uplo_len);
// A := alpha*x*y' + alpha*y*x' + A, A symmetric, one triangle in full storage.
void ssyr2_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
            const float* y, const int* incy, float* a, const int* lda,
            kestrun_fortran_length uplo_len);
// A := alpha*x*y' + alpha*y*x' + A, A symmetric, packed.
void sspr2_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
            const float* y, const int* incy, float* ap, kestrun_fortran_length uplo_len);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // KESTRUN_LEVEL2_DROPIN_H
