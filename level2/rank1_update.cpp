// The general rank-one update sger: A := alpha·x·yᵀ + A, A m-by-n in full
// storage. Large calls split their columns among threads.
#include "level2/internal/arguments.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include "level2/internal/worker_pool.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// The columns (from 0) in `columns`; a column whose y(j) is exactly zero is
// skipped (x is never tested). Each element gets a(i, j) + x(i)·(alpha·y(j)),
// stored once. x and y are only read, so one loop body serves every
// increment: `Vector` is a plain pointer for unit increments (the loop then
// vectorises) and a strided_vector otherwise.
template <class Vector>
void rank1_update(index m, row_range columns, float alpha, Vector x, Vector y, float* a,
                  index lda) {
  for (index j = columns.first; j < columns.end; ++j) {
    if (is_zero(y[j])) {
      continue;
    }
    const float temp = alpha * y[j];
    float* column = a + full_position(1, j + 1, lda);
    for (index i = 0; i < m; ++i) {
      column[i] = column[i] + x[i] * temp;
    }
  }
}

// sger with valid arguments on the columns in `columns`.
void general_rank1_update(int m, int n, row_range columns, float alpha, const float* x, int incx,
                          const float* y, int incy, float* a, int lda) {
  if (incx == 1 && incy == 1) {
    rank1_update(m, columns, alpha, x, y, a, lda);
  } else {
    rank1_update(m, columns, alpha, strided_vector<const float>(x, m, incx),
                 strided_vector<const float>(y, n, incy), a, lda);
  }
}

// sger with valid arguments, its columns split among threads when the plan
// cuts the call into pieces.
void general_rank1_update_pieces(int m, int n, float alpha, const float* x, int incx,
                                 const float* y, int incy, float* a, int lda) {
  if (is_zero(alpha)) {
    return;
  }
  const int pieces = update_pieces(index{m} * n, n);
  if (pieces == 1) {
    general_rank1_update(m, n, {0, n}, alpha, x, incx, y, incy, a, lda);
    return;
  }
  run_pieces(pieces, [&](int piece) {
    general_rank1_update(m, n, slice_of(n, pieces, piece), alpha, x, incx, y, incy, a, lda);
  });
}

}  // namespace
}  // namespace kestrun::level2::internal

extern "C" void kestrun_sger_(const int* m, const int* n, const float* alpha, const float* x,
                              const int* incx, const float* y, const int* incy, float* a,
                              const int* lda) {
  using namespace kestrun::level2::internal;
  if (!general_is_valid(*m, *n, *lda)) {
    return;
  }
  general_rank1_update_pieces(*m, *n, *alpha, x, *incx, y, *incy, a, *lda);
}
