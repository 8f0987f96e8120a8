// The general rank-one update sger: A := alpha·x·yᵀ + A, A m-by-n in full
// storage.
#include "level2/internal/arguments.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/strided_vector.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

// Columns 1 to n; a column whose y(j) is exactly zero is skipped (x is never
// tested). Each element gets a(i, j) + x(i)·(alpha·y(j)), stored once. x and y
// are only read, so one loop body serves every increment: `Vector` is a plain
// pointer for unit increments (the loop then vectorises) and a strided_vector
// otherwise.
template <class Vector>
void rank1_update(index m, index n, float alpha, Vector x, Vector y, float* a, index lda) {
  for (index j = 0; j < n; ++j) {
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

// sger with valid arguments.
void general_rank1_update(int m, int n, float alpha, const float* x, int incx, const float* y,
                          int incy, float* a, int lda) {
  if (is_zero(alpha)) {
    return;
  }
  if (incx == 1 && incy == 1) {
    rank1_update(m, n, alpha, x, y, a, lda);
  } else {
    rank1_update(m, n, alpha, strided_vector<const float>(x, m, incx),
                 strided_vector<const float>(y, n, incy), a, lda);
  }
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
  general_rank1_update(*m, *n, *alpha, x, *incx, y, *incy, a, *lda);
}
