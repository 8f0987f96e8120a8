// Index helpers shared by the kernels: vector start positions, full, band and
// packed element positions, exact tests against 0 and 1, and option tests.
//
// Positions returned here count from 0, ready for indexing a C array; the
// row and column numbers passed in count from 1, as in the kernels' loops.
// Nothing here checks its arguments: the kernels call these helpers only
// after their validity test.
#ifndef KESTRUN_LEVEL2_INTERNAL_STORAGE_HPP
#define KESTRUN_LEVEL2_INTERNAL_STORAGE_HPP

#include <cstddef>

#include "level2/internal/lsame.hpp"
#include "level2/level2.h"

namespace kestrun::level2::internal {

// Signed array position; wide enough for any array the process can hold.
using index = std::ptrdiff_t;

// Position of element 1 of a vector of length n stored with increment inc:
// 0 when inc > 0, otherwise -(n-1)*inc, so that a negative increment stores
// the vector backwards (element n at position 0) and a zero increment puts
// every element at position 0. Element i is at vector_start(n, inc) + (i-1)*inc.
// Example: n = 3, inc = -1: elements 1, 2, 3 at positions 2, 1, 0.
constexpr index vector_start(int n, int inc) {
  return inc > 0 ? 0 : -static_cast<index>(n - 1) * static_cast<index>(inc);
}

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

// The kernels' exact comparisons with 0 and 1: IEEE equality of the single
// precision value, so -0.0 is zero and NaN is neither.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
constexpr bool is_zero(float value) { return value == 0.0f; }
constexpr bool is_one(float value) { return value == 1.0f; }
#pragma GCC diagnostic pop

// True when the option string `option` (hidden length `length`) selects the
// one-character literal `literal`, by lsame.
inline bool option_is(const char* option, fortran_length length, const char* literal) {
  return lsame(option, length, literal);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_STORAGE_HPP
