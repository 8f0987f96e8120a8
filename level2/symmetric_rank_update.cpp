// Symmetric rank-one and rank-two updates of one triangle: ssyr and ssyr2
// (full storage), sspr and sspr2 (packed storage).
//
//   ssyr, sspr:   A := alpha·x·xᵀ + A;
//   ssyr2, sspr2: A := alpha·x·yᵀ + alpha·y·xᵀ + A.
// Columns 1 to n; rows 1 to j of column j ("U") or j to n ("L"), the diagonal
// included; the other triangle is neither read nor written. Large calls
// split their columns among threads, each column updated as in one thread.
#include "level2/internal/arguments.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/worker_pool.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// Rows of column j of a triangle of order n, its diagonal included.
row_range rows_with_diagonal(bool upper, index n, index j) {
  return upper ? row_range{0, j + 1} : row_range{j, n};
}

// Rank one, the columns (from 0) in `columns`. A column whose x(j) is
// exactly zero is skipped; each element of the others gets
// a(i, j) + x(i)·(alpha·x(j)), stored once. x is only read, so one loop body
// serves every increment: `Vector` is a plain pointer for unit increments
// (the loop then vectorises) and a strided_vector otherwise.
template <class Triangle, class Vector>
void symmetric_rank1_update(const Triangle& t, bool upper, row_range columns, float alpha, Vector x,
                            float* a) {
  const index n = t.order();
  for (index j = columns.first; j < columns.end; ++j) {
    if (is_zero(x[j])) {
      continue;
    }
    const float temp = alpha * x[j];
    float* column = a + t.column_offset(j);
    const row_range rows = rows_with_diagonal(upper, n, j);
    for (index i = rows.first; i < rows.end; ++i) {
      column[i] = column[i] + x[i] * temp;
    }
  }
}

// Rank two, the columns in `columns`. A column is skipped only when both
// x(j) and y(j) are exactly zero; each element of the others gets
// (a(i, j) + x(i)·temp1) + y(i)·temp2 with temp1 = alpha·y(j) and
// temp2 = alpha·x(j), stored once.
template <class Triangle, class Vector>
void symmetric_rank2_update(const Triangle& t, bool upper, row_range columns, float alpha, Vector x,
                            Vector y, float* a) {
  const index n = t.order();
  for (index j = columns.first; j < columns.end; ++j) {
    if (is_zero(x[j]) && is_zero(y[j])) {
      continue;
    }
    const float temp1 = alpha * y[j];
    const float temp2 = alpha * x[j];
    float* column = a + t.column_offset(j);
    const row_range rows = rows_with_diagonal(upper, n, j);
    for (index i = rows.first; i < rows.end; ++i) {
      column[i] = column[i] + x[i] * temp1 + y[i] * temp2;
    }
  }
}

// update(columns) for all columns of the triangle of order n: at once, or
// in slices of about equal numbers of elements on the threads when the plan
// cuts the call into pieces.
template <class Update>
void triangle_columns(bool upper, index n, Update update) {
  const int pieces = update_pieces(packed_size(n), n);
  if (pieces == 1) {
    update(row_range{0, n});
    return;
  }
  run_pieces(pieces, [&](int piece) { update(triangle_slice_of(upper, n, pieces, piece)); });
}

// ssyr and sspr with valid arguments.
template <class Triangle>
void rank1_any_increment(const Triangle& t, bool upper, float alpha, const float* x, int incx,
                         float* a) {
  if (is_zero(alpha)) {
    return;
  }
  const int n = static_cast<int>(t.order());
  triangle_columns(upper, n, [&](row_range columns) {
    if (incx == 1) {
      symmetric_rank1_update(t, upper, columns, alpha, x, a);
    } else {
      symmetric_rank1_update(t, upper, columns, alpha, strided_vector<const float>(x, n, incx), a);
    }
  });
}

// ssyr2 and sspr2 with valid arguments.
template <class Triangle>
void rank2_any_increment(const Triangle& t, bool upper, float alpha, const float* x, int incx,
                         const float* y, int incy, float* a) {
  if (is_zero(alpha)) {
    return;
  }
  const int n = static_cast<int>(t.order());
  triangle_columns(upper, n, [&](row_range columns) {
    if (incx == 1 && incy == 1) {
      symmetric_rank2_update(t, upper, columns, alpha, x, y, a);
    } else {
      symmetric_rank2_update(t, upper, columns, alpha, strided_vector<const float>(x, n, incx),
                             strided_vector<const float>(y, n, incy), a);
    }
  });
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" {

void kestrun_ssyr_(const char* uplo, const int* n, const float* alpha, const float* x,
                   const int* incx, float* a, const int* lda, kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !square_is_valid(*n, *lda)) {
    return;
  }
  rank1_any_increment(full_triangle(*upper, *n, *lda), *upper, *alpha, x, *incx, a);
}

void kestrun_sspr_(const char* uplo, const int* n, const float* alpha, const float* x,
                   const int* incx, float* ap, kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !packed_is_valid(*n)) {
    return;
  }
  rank1_any_increment(packed_triangle(*upper, *n), *upper, *alpha, x, *incx, ap);
}

void kestrun_ssyr2_(const char* uplo, const int* n, const float* alpha, const float* x,
                    const int* incx, const float* y, const int* incy, float* a, const int* lda,
                    kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !square_is_valid(*n, *lda)) {
    return;
  }
  rank2_any_increment(full_triangle(*upper, *n, *lda), *upper, *alpha, x, *incx, y, *incy, a);
}

void kestrun_sspr2_(const char* uplo, const int* n, const float* alpha, const float* x,
                    const int* incx, const float* y, const int* incy, float* ap,
                    kestrun_fortran_length uplo_len) {
  using namespace kestrun::level2::internal;
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  if (!upper || !packed_is_valid(*n)) {
    return;
  }
  rank2_any_increment(packed_triangle(*upper, *n), *upper, *alpha, x, *incx, y, *incy, ap);
}

}  // extern "C"
