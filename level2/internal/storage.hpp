// Index helpers shared by the kernels: vector start positions (from
// <kestrun/level2_storage_forms.h>), full, band and packed element positions,
// the band description of the wide band paths, row ranges and their order,
// exact tests against 0 and 1.
//
// Positions returned here count from 0, ready for indexing a C array; the
// row and column numbers passed in count from 1, as in the kernels' loops.
// Nothing here checks its arguments: the kernels call these helpers only
// after their validity test.
#ifndef KESTRUN_LEVEL2_INTERNAL_STORAGE_HPP
#define KESTRUN_LEVEL2_INTERNAL_STORAGE_HPP

#include <cstddef>

#include <kestrun/level2.h>
#include <kestrun/level2_storage_forms.h>

namespace kestrun::level2::internal {

// Signed array position; wide enough for any array the process can hold.
using index = std::ptrdiff_t;

using level2::vector_start;

// Position of element (i, j) of a column-major matrix with leading dimension
// lda: (j-1)*lda + (i-1).
constexpr index full_position(index i, index j, index lda) { return (j - 1) * lda + (i - 1); }

// Position of element (i, j) of a general band matrix with ku super-diagonals:
// row ku+1+i-j of column j. Valid for max(1, j-ku) <= i <= j+kl.
constexpr index general_band_position(index i, index j, index ku, index lda) {
  return full_position(ku + 1 + i - j, j, lda);
}

// Position of element (i, j), max(1, j-k) <= i <= j, of an upper symmetric or
// triangular band matrix with k off-diagonals: row k+1+i-j of column j.
constexpr index upper_band_position(index i, index j, index k, index lda) {
  return full_position(k + 1 + i - j, j, lda);
}

// Position of element (i, j), j <= i <= min(n, j+k), of a lower symmetric or
// triangular band matrix: row 1+i-j of column j.
constexpr index lower_band_position(index i, index j, index lda) {
  return full_position(1 + i - j, j, lda);
}

// A band matrix as the wide band paths see it, rows and columns counted from
// 0: m-by-n with kl sub- and ku super-diagonals, element (r, c) at
// a[c*lda + ku + r - c]. A lower symmetric band of order n with k
// off-diagonals is {a, n, n, k, 0, lda}; kl = -1 leaves out the diagonal of an
// upper band (array row ku).
struct general_band {
  const float* a;
  index m, n, kl, ku, lda;
};

// Number of elements of a packed triangle of order n, and the position after
// its last element: n(n+1)/2, computed as (n+1)*n/2.
constexpr index packed_size(index n) { return (n + 1) * n / 2; }

// Position of element (i, j), i <= j, of an upper packed triangle:
// i + j(j-1)/2 counting from 1. For n = 3: a11 a12 a22 a13 a23 a33.
constexpr index upper_packed_position(index i, index j) { return i + j * (j - 1) / 2 - 1; }

// Position of element (i, j), i >= j, of a lower packed triangle of order n:
// i + (j-1)(2n-j)/2 counting from 1. For n = 3: a11 a21 a31 a22 a32 a33.
constexpr index lower_packed_position(index i, index j, index n) {
  return i + (j - 1) * (2 * n - j) / 2 - 1;
}

// The rows of a column that a step takes part in, counted from 0: the
// half-open interval [first, end), empty when end <= first. Every row range
// of the kernels has this form.
struct row_range {
  index first;
  index end;
};

// The order in which a loop visits rows (or columns).
enum class chain_order { ascending, descending };

// visit(i) for every i of `rows`, in the given order.
template <class Visit>
void visit_rows(row_range rows, chain_order order, Visit visit) {
  if (order == chain_order::ascending) {
    for (index i = rows.first; i < rows.end; ++i) {
      visit(i);
    }
  } else {
    for (index i = rows.end - 1; i >= rows.first; --i) {
      visit(i);
    }
  }
}

// The kernels' exact comparisons with 0 and 1: IEEE equality of the single
// precision value, so -0.0 is zero and NaN is neither.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
constexpr bool is_zero(float value) { return value == 0.0f; }
constexpr bool is_one(float value) { return value == 1.0f; }
#pragma GCC diagnostic pop

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_STORAGE_HPP
