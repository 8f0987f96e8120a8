// The C interface kestrun_cblas_sgemv ... kestrun_cblas_sspr2: each call
// mapped onto the column-major kernel kestrun_sgemv_ ... by the standard rule
// (a row-major matrix is the column-major storage of its transpose).
#include <kestrun/level2.h>
#include <kestrun/level2_cblas.h>

namespace {

// An option letter the kernels reject: the call then has no effect.
constexpr const char* invalid_option = "/";
// Every option is one character.
constexpr kestrun_fortran_length option_length = 1;

// The invalid member stands for a layout value that matches neither enumerator; each entry point
// below returns on it before calling a kernel, so its output array stays as it was.
enum class layout_kind { column_major, row_major, invalid };

// The switch has no default, so a value cast from a plain integer by a C caller falls through to
// the return after it instead of being taken for one of the two layouts.
layout_kind read_layout(kestrun_cblas_layout layout) {
  switch (layout) {
    case kestrun_cblas_col_major:
      return layout_kind::column_major;
    case kestrun_cblas_row_major:
      return layout_kind::row_major;
  }
  return layout_kind::invalid;
}

// TRANS of the column-major call: the operation itself for column-major
// storage; for row-major storage the kernel sees the transpose, so no
// transpose becomes "T" and (conjugate) transpose becomes "N".
const char* trans_letter(layout_kind layout, kestrun_cblas_transpose trans) {
  // The layout must have been checked already: anything but row_major, invalid included, is
  // treated as column-major here.
  const bool row_major = layout == layout_kind::row_major;
  switch (trans) {
    case kestrun_cblas_no_trans:
      return row_major ? "T" : "N";
    case kestrun_cblas_trans:
      return row_major ? "N" : "T";
    // The elements are real, so conjugation changes nothing. For row-major storage the kernel's
    // matrix B is A', and the conjugate transpose of A is then B itself, hence "N".
    case kestrun_cblas_conj_trans:
      return row_major ? "N" : "C";
  }
  // Reached when trans holds none of the three values. In kestrun_sgemv_, for instance,
  // read_transposed then yields no value and the kernel returns before y is touched.
  return invalid_option;
}

// UPLO of the column-major call: the upper triangle of a row-major matrix is
// the lower triangle of its column-major transpose.
const char* uplo_letter(layout_kind layout, kestrun_cblas_uplo uplo) {
  // As in trans_letter, an invalid layout would count as column-major, so callers rule it out
  // first.
  const bool row_major = layout == layout_kind::row_major;
  switch (uplo) {
    case kestrun_cblas_upper:
      // With lda = 3, the row-major element in row 0, column 1 (from 0) lies at offset 0*3 + 1 =
      // 1. Column-major reading puts offset 1 in row 1, column 0, which is below the diagonal.
      return row_major ? "L" : "U";
    case kestrun_cblas_lower:
      return row_major ? "U" : "L";
  }
  return invalid_option;
}

// DIAG is the same for both layouts.
const char* diag_letter(kestrun_cblas_diag diag) {
  // Transposing leaves diagonal elements on the diagonal, so whether they are taken as ones does
  // not depend on the layout.
  switch (diag) {
    case kestrun_cblas_non_unit:
      return "N";
    case kestrun_cblas_unit:
      return "U";
  }
  return invalid_option;
}

// The three options of a triangular kernel for one layout.
struct triangular_options {
  // The three pointers refer to string literals, so the struct can be copied freely and nothing
  // has to be released.
  const char* uplo;
  const char* trans;
  const char* diag;
};

// For row-major storage uplo and trans must flip together, since both describe the same transposed
// matrix. Row-major, upper, no transpose, unit gives "L", "T", "U"; flipping only one of the first
// two would select the wrong triangle or the wrong operation.
triangular_options triangular_letters(layout_kind layout, kestrun_cblas_uplo uplo,
                                      kestrun_cblas_transpose trans, kestrun_cblas_diag diag) {
  return {uplo_letter(layout, uplo), trans_letter(layout, trans), diag_letter(diag)};
}

}  // namespace

extern "C" {

void kestrun_cblas_sgemv(kestrun_cblas_layout layout, kestrun_cblas_transpose trans, int m, int n,
                         float alpha, const float* a, int lda, const float* x, int incx, float beta,
                         float* y, int incy) {
  const layout_kind kind = read_layout(layout);
  // The test is needed because the row_major flag below is false for an invalid layout too, which
  // would run the call as column-major.
  if (kind == layout_kind::invalid) {
    return;
  }
  const bool row_major = kind == layout_kind::row_major;
  // The kernel gets the shape of the stored transpose. A row-major 2-by-3 A without transpose
  // becomes rows = 3, columns = 2 with "T": the kernel then reads 3 elements of x and updates 2 of
  // y, just as the caller's product requires, so x and y need no exchange.
  const int rows = row_major ? n : m;
  const int columns = row_major ? m : n;
  // The kernel takes its scalars by address, so the parameters and locals are passed as pointers
  // valid for the duration of the call. The length of the option string follows by value as the
  // last argument.
  kestrun_sgemv_(trans_letter(kind, trans), &rows, &columns, &alpha, a, &lda, x, &incx, &beta, y,
                 &incy, option_length);
}

void kestrun_cblas_sgbmv(kestrun_cblas_layout layout, kestrun_cblas_transpose trans, int m, int n,
                         int kl, int ku, float alpha, const float* a, int lda, const float* x,
                         int incx, float beta, float* y, int incy) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const bool row_major = kind == layout_kind::row_major;
  const int rows = row_major ? n : m;
  const int columns = row_major ? m : n;
  // Transposing turns sub-diagonals into super-diagonals, so the two counts trade places along
  // with the sizes. Row-major kl = 1, ku = 2 becomes sub = 2, super = 1: each stored row, a column
  // to the kernel, holds one element before the diagonal and two after it.
  const int sub = row_major ? ku : kl;
  const int super = row_major ? kl : ku;
  kestrun_sgbmv_(trans_letter(kind, trans), &rows, &columns, &sub, &super, &alpha, a, &lda, x,
                 &incx, &beta, y, &incy, option_length);
}

void kestrun_cblas_ssymv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* a, int lda, const float* x, int incx, float beta, float* y,
                         int incy) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  // A symmetric matrix equals its transpose, so only the name of the stored triangle depends on
  // the layout; n, x and y pass unchanged.
  kestrun_ssymv_(uplo_letter(kind, uplo), &n, &alpha, a, &lda, x, &incx, &beta, y, &incy,
                 option_length);
}

void kestrun_cblas_ssbmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, int k,
                         float alpha, const float* a, int lda, const float* x, int incx, float beta,
                         float* y, int incy) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  // One k serves both layouts: it counts the diagonals on the stored side, and transposing moves
  // them to the other side without changing their number.
  kestrun_ssbmv_(uplo_letter(kind, uplo), &n, &k, &alpha, a, &lda, x, &incx, &beta, y, &incy,
                 option_length);
}

void kestrun_cblas_sspmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* ap, const float* x, int incx, float beta, float* y,
                         int incy) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  // Packed storage needs no rearranging. For n = 3 the upper triangle packed by rows is a11, a12,
  // a13, a22, a23, a33, the same sequence as the lower triangle of the transpose packed by
  // columns.
  kestrun_sspmv_(uplo_letter(kind, uplo), &n, &alpha, ap, x, &incx, &beta, y, &incy, option_length);
}

void kestrun_cblas_strmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* a, int lda, float* x, int incx) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const triangular_options o = triangular_letters(kind, uplo, trans, diag);
  // x is both input and output. The three trailing lengths belong to uplo, trans and diag in that
  // order.
  kestrun_strmv_(o.uplo, o.trans, o.diag, &n, a, &lda, x, &incx, option_length, option_length,
                 option_length);
}

void kestrun_cblas_stbmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, int k,
                         const float* a, int lda, float* x, int incx) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const triangular_options o = triangular_letters(kind, uplo, trans, diag);
  // The band width k needs no exchange with a second count, unlike kl and ku in
  // kestrun_cblas_sgbmv, because a triangular band lies on one side of the diagonal.
  kestrun_stbmv_(o.uplo, o.trans, o.diag, &n, &k, a, &lda, x, &incx, option_length, option_length,
                 option_length);
}

void kestrun_cblas_stpmv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* ap, float* x, int incx) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const triangular_options o = triangular_letters(kind, uplo, trans, diag);
  kestrun_stpmv_(o.uplo, o.trans, o.diag, &n, ap, x, &incx, option_length, option_length,
                 option_length);
}

void kestrun_cblas_strsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* a, int lda, float* x, int incx) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const triangular_options o = triangular_letters(kind, uplo, trans, diag);
  // x holds the right-hand side on entry and the solution on return. The mapping used for products
  // serves solving as well, because the converted letters describe the same operator on the same
  // array.
  kestrun_strsv_(o.uplo, o.trans, o.diag, &n, a, &lda, x, &incx, option_length, option_length,
                 option_length);
}

void kestrun_cblas_stbsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n, int k,
                         const float* a, int lda, float* x, int incx) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const triangular_options o = triangular_letters(kind, uplo, trans, diag);
  kestrun_stbsv_(o.uplo, o.trans, o.diag, &n, &k, a, &lda, x, &incx, option_length, option_length,
                 option_length);
}

void kestrun_cblas_stpsv(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo,
                         kestrun_cblas_transpose trans, kestrun_cblas_diag diag, int n,
                         const float* ap, float* x, int incx) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  const triangular_options o = triangular_letters(kind, uplo, trans, diag);
  kestrun_stpsv_(o.uplo, o.trans, o.diag, &n, ap, x, &incx, option_length, option_length,
                 option_length);
}

void kestrun_cblas_sger(kestrun_cblas_layout layout, int m, int n, float alpha, const float* x,
                        int incx, const float* y, int incy, float* a, int lda) {
  // This update has no option letters to convert, so the layout alone picks the call, and the
  // switch covers every member of layout_kind.
  switch (read_layout(layout)) {
    case layout_kind::column_major:
      kestrun_sger_(&m, &n, &alpha, x, &incx, y, &incy, a, &lda);
      return;
    case layout_kind::row_major:
      // A' := alpha*y*x' + A': the transpose is n-by-m, y and x trade places.
      kestrun_sger_(&n, &m, &alpha, y, &incy, x, &incx, a, &lda);
      return;
    case layout_kind::invalid:
      return;
  }
}

void kestrun_cblas_ssyr(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                        const float* x, int incx, float* a, int lda) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  // The update alpha*x*x' is its own transpose, so x serves unchanged in both layouts and only the
  // triangle letter differs.
  kestrun_ssyr_(uplo_letter(kind, uplo), &n, &alpha, x, &incx, a, &lda, option_length);
}

void kestrun_cblas_sspr(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                        const float* x, int incx, float* ap) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  kestrun_sspr_(uplo_letter(kind, uplo), &n, &alpha, x, &incx, ap, option_length);
}

void kestrun_cblas_ssyr2(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* x, int incx, const float* y, int incy, float* a, int lda) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  // Here x and y keep their places, unlike in kestrun_cblas_sger: x*y' + y*x' is symmetric, so
  // transposing it only swaps the two terms.
  kestrun_ssyr2_(uplo_letter(kind, uplo), &n, &alpha, x, &incx, y, &incy, a, &lda, option_length);
}

void kestrun_cblas_sspr2(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo, int n, float alpha,
                         const float* x, int incx, const float* y, int incy, float* ap) {
  const layout_kind kind = read_layout(layout);
  if (kind == layout_kind::invalid) {
    return;
  }
  // The packed triangle is passed as it stands; the converted letter alone tells the kernel how to
  // read its order.
  kestrun_sspr2_(uplo_letter(kind, uplo), &n, &alpha, x, &incx, y, &incy, ap, option_length);
}

}  // extern "C"
