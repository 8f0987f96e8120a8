// The sixteen single-precision Level 2 kernels of libkestrun-level2 with the
// shape of the standard C interface to the BLAS: a layout argument, enumerated
// options, integers and scalars by value, row-major or column-major matrices.
//
// Names: kestrun_cblas_ followed by the routine name (kestrun_cblas_sgemv ...
// kestrun_cblas_sspr2). The enumerations carry the standard values (row-major
// 101, column-major 102; no transpose 111, transpose 112, conjugate transpose
// 113; upper 121, lower 122; non-unit 131, unit 132), so a value of the
// standard header's enumerations passes unchanged. The drop-in library
// libkestrun-level2-dropin exports the same functions under the standard names
// (cblas_sgemv ...), for programs written against the standard C interface.
//
// Each call is carried out by the kernel of <kestrun/level2.h> that the
// standard mapping names, and gives bit for bit its result:
//   - column-major: the kernel with the same arguments, options as letters
//     (no transpose "N", transpose "T", conjugate transpose "C"; upper "U",
//     lower "L"; non-unit "N", unit "U").
//   - row-major: a row-major matrix is the column-major storage of its
//     transpose, so the kernel works on the transpose: transpose options
//     swapped (no transpose becomes "T"; transpose and conjugate transpose,
//     the same for real data, become "N"), triangles swapped ("U" for lower,
//     "L" for upper), M and N swapped, KL and KU swapped; sger updates the
//     transpose, A' := alpha*y*x' + A' (M, N and the vectors swapped). The
//     diagonal option, LDA, the scalars and the increments pass unchanged.
//   Example: kestrun_cblas_sgemv(kestrun_cblas_row_major, kestrun_cblas_no_trans,
//   2, 3, ...) with A = [1 2 3; 4 5 6] stored a = {1, 2, 3, 4, 5, 6}, lda = 3,
//   calls kestrun_sgemv_("T", 3, 2, ..., lda = 3, ...).
//
// Invalid arguments: an invalid layout or option value (any value other than
// the enumerators), or any argument the kernel rejects (M or N below 1, LDA too
// small for the layout: at least N for a row-major sgemv, M for a column-major
// one), make the call return at once with every argument unchanged; nothing is
// reported and no error handler is called. Increments are never tested.
//
// Threads: the kernels are reentrant and keep no state between calls.
#ifndef KESTRUN_LEVEL2_CBLAS_H
#define KESTRUN_LEVEL2_CBLAS_H

#ifdef __cplusplus
// A fixed underlying type, so that any int a C caller passes is a value of the
// enumeration (an invalid one, which the call rejects).
#define KESTRUN_CBLAS_ENUM(name) enum name : int
extern "C" {
#else
#define KESTRUN_CBLAS_ENUM(name) enum name
#endif

KESTRUN_CBLAS_ENUM(kestrun_cblas_layout){kestrun_cblas_row_major = 101,
                                         kestrun_cblas_col_major = 102};
KESTRUN_CBLAS_ENUM(kestrun_cblas_transpose){kestrun_cblas_no_trans = 111, kestrun_cblas_trans = 112,
                                            kestrun_cblas_conj_trans = 113};
KESTRUN_CBLAS_ENUM(kestrun_cblas_uplo){kestrun_cblas_upper = 121, kestrun_cblas_lower = 122};
KESTRUN_CBLAS_ENUM(kestrun_cblas_diag){kestrun_cblas_non_unit = 131, kestrun_cblas_unit = 132};
#undef KESTRUN_CBLAS_ENUM

typedef enum kestrun_cblas_layout kestrun_cblas_layout;
typedef enum kestrun_cblas_transpose kestrun_cblas_transpose;
typedef enum kestrun_cblas_uplo kestrun_cblas_uplo;
typedef enum kestrun_cblas_diag kestrun_cblas_diag;

// y := alpha*op(A)*x + beta*y, A m-by-n in full storage.
void kestrun_cblas_sgemv(kestrun_cblas_layout layout, kestrun_cblas_transpose trans, int m, int n,
                         float alpha, const float* a, int lda, const float* x, int incx, float beta,
                         float* y, int incy);
// y := alpha*op(A)*x + beta*y, A m-by-n in band storage, kl sub- and ku super-diagonals.
void kestrun_cblas_sgbmv(kestrun_cblas_layout layout, kestrun_cblas_transpose trans, int m, int n,
                         int kl, int ku, float alpha, const float* a, int lda, const float* x,
                         int incx, float beta, float* y, int incy);
// y := alpha*A*x + beta*y, A symmetric, one triangle in full storage.
void kestrun_cblas_ssymv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* a, int lda, const float* x, int incx, float beta, float* y,
                         int incy);
// y := alpha*A*x + beta*y, A symmetric band with k off-diagonals.
void kestrun_cblas_ssbmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, int k,
                         float alpha, const float* a, int lda, const float* x, int incx, float beta,
                         float* y, int incy);
// y := alpha*A*x + beta*y, A symmetric, packed.
void kestrun_cblas_sspmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* ap, const float* x, int incx, float beta, float* y, int incy);
// x := op(A)*x, A triangular in full storage.
void kestrun_cblas_strmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* a, int lda, float* x, int incx);
// x := op(A)*x, A triangular band with k off-diagonals.
void kestrun_cblas_stbmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, int k,
                         const float* a, int lda, float* x, int incx);
// x := op(A)*x, A triangular, packed.
void kestrun_cblas_stpmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* ap, float* x, int incx);
// Solves op(A)*x = b in place (b given in x), A triangular in full storage.
void kestrun_cblas_strsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* a, int lda, float* x, int incx);
// Solves op(A)*x = b in place, A triangular band with k off-diagonals.
void kestrun_cblas_stbsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, int k,
                         const float* a, int lda, float* x, int incx);
// Solves op(A)*x = b in place, A triangular, packed.
void kestrun_cblas_stpsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* ap, float* x, int incx);
// A := alpha*x*y' + A, A m-by-n in full storage.
void kestrun_cblas_sger(kestrun_cblas_layout layout, int m, int n, float alpha, const float* x,
                        int incx, const float* y, int incy, float* a, int lda);
// A := alpha*x*x' + A, A symmetric, one triangle in full storage.
void kestrun_cblas_ssyr(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                        const float* x, int incx, float* a, int lda);
// A := alpha*x*x' + A, A symmetric, packed.
void kestrun_cblas_sspr(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                        const float* x, int incx, float* ap);
// A := alpha*x*y' + alpha*y*x' + A, A symmetric, one triangle in full storage.
void kestrun_cblas_ssyr2(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* x, int incx, const float* y, int incy, float* a, int lda);
// A := alpha*x*y' + alpha*y*x' + A, A symmetric, packed.
void kestrun_cblas_sspr2(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* x, int incx, const float* y, int incy, float* ap);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // KESTRUN_LEVEL2_CBLAS_H
