// Test-matrix shaping shared by several checkers.
#include "blas2test/checkers/shaping.h"

#include <cmath>

#include "blas2test/single_rounding.h"

namespace kestrun::blas2test::internal {

// Averages each mirrored pair of elements in double and rounds once to single, and derives a band
// width from an order, for the matrices the checkers build.
void symmetrise(matrix_buffer& a, int n, int lda) {
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      float& upper = a[(j - 1) * lda + i - 1];
      float& lower = a[(i - 1) * lda + j - 1];
      const float mean = to_single((static_cast<double>(upper) + lower) * 0.5);
      upper = mean;
      lower = mean;
    }
  }
}

int band_width(int n) {
  const float root = to_single(std::sqrt(static_cast<double>(n)));
  // For n = 8, 2.83 + 0.5 floors to 3, giving 2.
  return static_cast<int>(std::floor(static_cast<double>(root) + 0.5)) - 1;
}

}  // namespace kestrun::blas2test::internal
