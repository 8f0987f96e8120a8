// The drop-in library's standard names: the Fortran names sgemv_ ... sspr2_,
// each the kernel kestrun_sgemv_ ... of the same sources, and the C
// interface's names cblas_sgemv ... cblas_sspr2, so that whatever in the
// process calls them (LAPACK included) gets these kernels
// (<kestrun/level2_dropin.h>).
#include <kestrun/level2_cblas.h>
#include <kestrun/level2_dropin.h>

extern "C" {

// Scalars arrive by address, as Fortran passes them, while the length of trans comes by value
// after the listed arguments. It must go on to the kernel in that last place, since it says how
// many characters of trans may be read.
void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, kestrun_fortran_length trans_len) {
  kestrun_sgemv_(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
}

// kl (diagonals below the main one) and ku (above it) have the same type, so exchanging them would
// still compile but shift the band. In standard band storage each column holds kl+ku+1 entries: kl
// = 1 and ku = 2 need lda of at least 4, with the diagonal in the third row.
void sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
            const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
            const float* beta, float* y, const int* incy, kestrun_fortran_length trans_len) {
  kestrun_sgbmv_(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, trans_len);
}

// An unrecognised uplo or invalid n or lda returns with y unchanged, as does alpha = 0 with beta =
// 1. With alpha = 0 and any other beta, y goes through the beta pass alone and neither a nor x is
// read.
void ssymv_(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy,
            kestrun_fortran_length uplo_len) {
  kestrun_ssymv_(uplo, n, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
}

// k counts the off-diagonals of the one stored triangle, and columns near the matrix edge hold
// fewer. For n = 5 and k = 2, upper column 4 has off-diagonal rows 2 and 3, while lower column 4
// has just row 5, cut off by n.
void ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, kestrun_fortran_length uplo_len) {
  kestrun_ssbmv_(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
}

// Packed columns follow each other without gaps, so there is no lda and n alone fixes where a
// column starts. For n = 4, column 2 begins at offset 1 in the upper triangle but at offset 4 in
// the lower one.
void sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap, const float* x,
            const int* incx, const float* beta, float* y, const int* incy,
            kestrun_fortran_length uplo_len) {
  kestrun_sspmv_(uplo, n, alpha, ap, x, incx, beta, y, incy, uplo_len);
}

// x is both input and output, hence not const. The three lengths share one type and must stay in
// the order of uplo, trans, diag: an exchange would compile and pair a length with the wrong
// option.
void strmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  kestrun_strmv_(uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

// k stands between n and a, as in the other band routines, and lda must leave room for k+1 entries
// per column.
void stbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len) {
  kestrun_stbmv_(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

void stpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  kestrun_stpmv_(uplo, trans, diag, n, ap, x, incx, uplo_len, trans_len, diag_len);
}

// The parameter list is the same as that of strmv_, so the compiler can't tell a call to the wrong
// kernel. Here x enters as the right-hand side and leaves as the solution.
void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a,
            const int* lda, float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  kestrun_strsv_(uplo, trans, diag, n, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

// Shares its signature with stbmv_; the called name alone separates the solve from the product.
void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const float* a, const int* lda, float* x, const int* incx,
            kestrun_fortran_length uplo_len, kestrun_fortran_length trans_len,
            kestrun_fortran_length diag_len) {
  kestrun_stbsv_(uplo, trans, diag, n, k, a, lda, x, incx, uplo_len, trans_len, diag_len);
}

void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap,
            float* x, const int* incx, kestrun_fortran_length uplo_len,
            kestrun_fortran_length trans_len, kestrun_fortran_length diag_len) {
  kestrun_stpsv_(uplo, trans, diag, n, ap, x, incx, uplo_len, trans_len, diag_len);
}

// There is no option character, so no length follows lda. alpha = 0 leaves a untouched, and a
// column whose y element is zero is skipped: a NaN in x then doesn't reach that column.
void sger_(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
           const float* y, const int* incy, float* a, const int* lda) {
  kestrun_sger_(m, n, alpha, x, incx, y, incy, a, lda);
}

// One vector serves as both factors of the update, so a single increment is passed and the result
// stays symmetric; uplo names the triangle to be updated.
void ssyr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
           float* a, const int* lda, kestrun_fortran_length uplo_len) {
  kestrun_ssyr_(uplo, n, alpha, x, incx, a, lda, uplo_len);
}

void sspr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
           float* ap, kestrun_fortran_length uplo_len) {
  kestrun_sspr_(uplo, n, alpha, x, incx, ap, uplo_len);
}

// Each vector is followed by its own increment. Exchanging x with y alone, without incx and incy,
// would make the kernel step through both vectors wrongly.
void ssyr2_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
            const float* y, const int* incy, float* a, const int* lda,
            kestrun_fortran_length uplo_len) {
  kestrun_ssyr2_(uplo, n, alpha, x, incx, y, incy, a, lda, uplo_len);
}

void sspr2_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
            const float* y, const int* incy, float* ap, kestrun_fortran_length uplo_len) {
  kestrun_sspr2_(uplo, n, alpha, x, incx, y, incy, ap, uplo_len);
}

}  // extern "C"

// The standard C interface's names cblas_sgemv ... cblas_sspr2, each the
// function kestrun_cblas_sgemv ... of <kestrun/level2_cblas.h>. The standard
// header's enumerations have the same values and, passed by value, the same
// representation as int, so a program compiled against that header calls
// these directly. No installed header declares them: the declarations would
// clash with the standard header in a program that includes both.
extern "C" {

// Scalars and options come by value and no lengths are passed. layout is handed on uninterpreted,
// and it decides what lda measures: a 2-by-3 matrix needs lda of at least 2 by columns but 3 by
// rows.
void cblas_sgemv(kestrun_cblas_layout layout, kestrun_cblas_transpose trans, int m, int n,
                 float alpha, const float* a, int lda, const float* x, int incx, float beta,
                 float* y, int incy) {
  kestrun_cblas_sgemv(layout, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

// kl and ku keep the caller's order for both layouts. Reading a row-major band as the column-major
// band of the transpose exchanges their roles, and that must not be done here as well as in the
// called function.
void cblas_sgbmv(kestrun_cblas_layout layout, kestrun_cblas_transpose trans, int m, int n, int kl,
                 int ku, float alpha, const float* a, int lda, const float* x, int incx, float beta,
                 float* y, int incy) {
  kestrun_cblas_sgbmv(layout, trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy);
}

// uplo names a triangle of the matrix, not of memory: the upper triangle stored by rows occupies
// the places of the lower one stored by columns. It therefore has to travel together with layout.
void cblas_ssymv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                 const float* a, int lda, const float* x, int incx, float beta, float* y,
                 int incy) {
  kestrun_cblas_ssymv(layout, uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

void cblas_ssbmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, int k, float alpha,
                 const float* a, int lda, const float* x, int incx, float beta, float* y,
                 int incy) {
  kestrun_cblas_ssbmv(layout, uplo, n, k, alpha, a, lda, x, incx, beta, y, incy);
}

// Without lda, layout and uplo together determine the packed order. For n = 3, element (1,3) of
// the upper triangle is at offset 2 by rows and at offset 3 by columns.
void cblas_sspmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                 const float* ap, const float* x, int incx, float beta, float* y, int incy) {
  kestrun_cblas_sspmv(layout, uplo, n, alpha, ap, x, incx, beta, y, incy);
}

void cblas_strmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                 kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, const float* a,
                 int lda, float* x, int incx) {
  kestrun_cblas_strmv(layout, uplo, trans, diag, n, a, lda, x, incx);
}

void cblas_stbmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                 kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, int k,
                 const float* a, int lda, float* x, int incx) {
  kestrun_cblas_stbmv(layout, uplo, trans, diag, n, k, a, lda, x, incx);
}

void cblas_stpmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                 kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, const float* ap,
                 float* x, int incx) {
  kestrun_cblas_stpmv(layout, uplo, trans, diag, n, ap, x, incx);
}

// Same parameters as cblas_strmv, with x overwritten by the solution instead of the product.
void cblas_strsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                 kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, const float* a,
                 int lda, float* x, int incx) {
  kestrun_cblas_strsv(layout, uplo, trans, diag, n, a, lda, x, incx);
}

void cblas_stbsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                 kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, int k,
                 const float* a, int lda, float* x, int incx) {
  kestrun_cblas_stbsv(layout, uplo, trans, diag, n, k, a, lda, x, incx);
}

void cblas_stpsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                 kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, const float* ap,
                 float* x, int incx) {
  kestrun_cblas_stpsv(layout, uplo, trans, diag, n, ap, x, incx);
}

// m is the length of x and n that of y in either layout. Stored by rows, a is the transpose stored
// by columns, whose update is alpha·y·xᵀ, so the vectors trade places there; this wrapper passes
// them as given.
void cblas_sger(kestrun_cblas_layout layout, int m, int n, float alpha, const float* x, int incx,
                const float* y, int incy, float* a, int lda) {
  kestrun_cblas_sger(layout, m, n, alpha, x, incx, y, incy, a, lda);
}

void cblas_ssyr(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                const float* x, int incx, float* a, int lda) {
  kestrun_cblas_ssyr(layout, uplo, n, alpha, x, incx, a, lda);
}

void cblas_sspr(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                const float* x, int incx, float* ap) {
  kestrun_cblas_sspr(layout, uplo, n, alpha, x, incx, ap);
}

void cblas_ssyr2(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                 const float* x, int incx, const float* y, int incy, float* a, int lda) {
  kestrun_cblas_ssyr2(layout, uplo, n, alpha, x, incx, y, incy, a, lda);
}

// ap closes the list, with no leading dimension after it, which is where this signature parts from
// cblas_ssyr2.
void cblas_sspr2(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                 const float* x, int incx, const float* y, int incy, float* ap) {
  kestrun_cblas_sspr2(layout, uplo, n, alpha, x, incx, y, incy, ap);
}

}  // extern "C"
