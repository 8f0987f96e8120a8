// Test-matrix shaping shared by several checkers: the symmetric matrix and the
// band width of the band kernels.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_SHAPING_H
#define KESTRUN_BLAS2TEST_CHECKERS_SHAPING_H

#include "blas2test/checkers/checker_protocol.h"

namespace kestrun::blas2test::internal {

// Makes the leading n-by-n part of `a` (leading dimension lda) symmetric:
// a(i, j) and a(j, i) both become (a(i, j) + a(j, i)) * 0.5, rounded to single
// precision; the diagonal keeps its values.
void symmetrise(matrix_buffer& a, int n, int lda);

// The band width the band checkers use for order n: sqrt(n) in single
// precision rounded to the nearest integer, minus 1. For n = 1, 2, 4, 8, 64
// and 0 this is 0, 0, 1, 2, 7 and -1.
int band_width(int n);

}  // namespace kestrun::blas2test::internal

#endif  // KESTRUN_BLAS2TEST_CHECKERS_SHAPING_H
