// The double-precision LAPACK and BLAS routines the Sylvester solver calls.
//
// Fortran calling convention: every argument by address, INTEGER is 32 bits,
// and each CHARACTER argument adds a hidden length, passed by value after
// all other arguments. The solver passes valid arguments only, so LAPACK's
// error handler (which would stop the host process) is never reached.
#ifndef KESTRUN_GATEWAY_LAPACK_H
#define KESTRUN_GATEWAY_LAPACK_H

#include <cstddef>

extern "C" {

// B := A for the whole m-by-n matrix when uplo is "A".
void dlacpy_(const char* uplo, const int* m, const int* n, const double* a, const int* lda,
             double* b, const int* ldb, std::size_t uplo_length);

// Reduces rows and columns ilo..ihi of A to upper Hessenberg form; the
// reflectors are kept below the first subdiagonal, their factors in tau.
void dgehrd_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda, double* tau,
             double* work, const int* lwork, int* info);

// Overwrites the reflectors left by dgehrd_ with the orthogonal matrix Q.
void dorghr_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda,
             const double* tau, double* work, const int* lwork, int* info);

// Real Schur form T of the Hessenberg H (job "S") and, with compz "V",
// Z := Z·(Schur vectors of H). info > 0: the iteration did not converge.
void dhseqr_(const char* job, const char* compz, const int* n, const int* ilo, const int* ihi,
             double* h, const int* ldh, double* wr, double* wi, double* z, const int* ldz,
             double* work, const int* lwork, int* info, std::size_t job_length,
             std::size_t compz_length);

// Solves op(A)·X + isgn·X·op(B) = scale·C for quasi-triangular A and B in
// Schur form, overwriting C with X; info = 1: perturbed values were used.
void dtrsyl_(const char* trana, const char* tranb, const int* isgn, const int* m, const int* n,
             const double* a, const int* lda, const double* b, const int* ldb, double* c,
             const int* ldc, double* scale, int* info, std::size_t trana_length,
             std::size_t tranb_length);

// C := alpha·op(A)·op(B) + beta·C; with beta 0, C is not read.
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, std::size_t transa_length,
            std::size_t transb_length);

}  // extern "C"

#endif  // KESTRUN_GATEWAY_LAPACK_H
