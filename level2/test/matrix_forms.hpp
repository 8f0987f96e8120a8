// Test helpers for the triangular and update kernels: a square matrix held
// densely and its full, band and packed storage forms, vectors laid out with
// an increment, guarded memory that no kernel may touch, and the test of
// whether this build's float arithmetic rounds every operation to single
// precision (bit-for-bit comparisons need it).
#ifndef KESTRUN_LEVEL2_TEST_MATRIX_FORMS_HPP
#define KESTRUN_LEVEL2_TEST_MATRIX_FORMS_HPP

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include <kestrun/level2_storage_forms.h>
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

// True when float operations round to single precision (SSE arithmetic).
// The default 32-bit x87 build keeps float temporaries in extended
// precision, so its results may differ in the last bits from one compiled
// loop to another; bit-for-bit comparisons are skipped there.
constexpr bool rounds_to_single() { return FLT_EVAL_METHOD == 0; }

// A square matrix of order n, column-major, element (i, j) from 0.
struct square_matrix {
  int n = 0;
  std::vector<float> elements;
  float at(int i, int j) const { return elements[static_cast<std::size_t>(j) * n + i]; }
  float& at(int i, int j) { return elements[static_cast<std::size_t>(j) * n + i]; }
};

// A random matrix whose off-diagonal elements are scaled by `off_scale`
// and whose diagonal elements have magnitude in [1, 2) when
// `strong_diagonal` (well-conditioned triangles for the solves).
inline square_matrix random_matrix(test_random& random, int n, float off_scale,
                                   bool strong_diagonal) {
  square_matrix m{n, std::vector<float>(static_cast<std::size_t>(n) * n)};
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      if (i == j && strong_diagonal) {
        const float v = random.nonzero_value();
        m.at(i, j) = v < 0 ? v - 1.0f : v + 1.0f;
      } else {
        m.at(i, j) = random.value() * (i == j ? 1.0f : off_scale);
      }
    }
  }
  return m;
}

// True when (i, j) lies in the triangle named by `upper`, at most `k`
// diagonals from the main diagonal.
inline bool in_band(bool upper, int k, int i, int j) {
  return upper ? (i <= j && j - i <= k) : (i >= j && i - j <= k);
}

// Full storage with leading dimension lda >= n: the triangle `upper` (all of
// it when `both` is set) copied, every other array element `fill`.
inline std::vector<float> full_form(const square_matrix& m, bool upper, int lda, float fill,
                                    bool both = false) {
  std::vector<float> a(static_cast<std::size_t>(lda) * m.n, fill);
  for (int j = 0; j < m.n; ++j) {
    for (int i = 0; i < m.n; ++i) {
      if (both || in_band(upper, m.n, i, j)) {
        a[static_cast<std::size_t>(j) * lda + i] = m.at(i, j);
      }
    }
  }
  return a;
}

// Band storage of the triangle `upper` with k off-diagonals, lda >= k+1:
// upper element (i, j) in row k+i-j, lower in row i-j (from 0), every other
// array element `fill`.
inline std::vector<float> band_form(const square_matrix& m, bool upper, int k, int lda,
                                    float fill) {
  std::vector<float> a(static_cast<std::size_t>(lda) * m.n, fill);
  for (int j = 0; j < m.n; ++j) {
    for (int i = 0; i < m.n; ++i) {
      if (in_band(upper, k, i, j)) {
        const int row = upper ? k + i - j : i - j;
        a[static_cast<std::size_t>(j) * lda + row] = m.at(i, j);
      }
    }
  }
  return a;
}

// Packed storage of the triangle `upper`, column by column.
inline std::vector<float> packed_form(const square_matrix& m, bool upper) {
  std::vector<float> ap;
  for (int j = 0; j < m.n; ++j) {
    for (int i = upper ? 0 : j; i <= (upper ? j : m.n - 1); ++i) {
      ap.push_back(m.at(i, j));
    }
  }
  return ap;
}

// Number of array elements a vector of length n with increment inc needs.
inline std::size_t array_extent(int n, int inc) {
  return 1 + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(std::abs(inc));
}

// Position (from 0) of element i (from 0) of such a vector.
inline std::size_t vector_position(int n, int inc, int i) {
  return static_cast<std::size_t>(vector_start(n, inc) + static_cast<std::ptrdiff_t>(i) * inc);
}

// The array holding `values` with increment inc (gaps `fill`); with inc = 0,
// the single element holds values[0].
inline std::vector<float> spread(const std::vector<float>& values, int inc, float fill) {
  const int n = static_cast<int>(values.size());
  std::vector<float> array(array_extent(n, inc), fill);
  for (int i = n - 1; i >= 0; --i) {
    array[vector_position(n, inc, i)] = values[i];
  }
  return array;
}

// The array holding `values` with increment inc, its gaps and two elements
// of padding random; with inc = 0, the single element holds the last value.
inline std::vector<float> strided(const std::vector<float>& values, int inc, test_random& random) {
  const int n = static_cast<int>(values.size());
  std::vector<float> array = random.values(array_extent(n, inc) + 2);
  for (int i = 0; i < n; ++i) {
    array[vector_position(n, inc, i)] = values[i];
  }
  return array;
}

// The n elements of a vector stored with increment inc.
inline std::vector<float> gather(const std::vector<float>& array, int n, int inc) {
  std::vector<float> values(n);
  for (int i = 0; i < n; ++i) {
    values[i] = array[vector_position(n, inc, i)];
  }
  return values;
}

// Positions of `after`, an array holding a vector of length n with increment
// inc, that are not the vector's elements (its gaps and padding) and whose
// bits differ from `before`: empty when a kernel wrote only the vector.
inline std::vector<std::size_t> changed_outside_vector(const std::vector<float>& before,
                                                       const std::vector<float>& after, int n,
                                                       int inc) {
  std::vector<bool> is_element(after.size(), false);
  for (int i = 0; i < n; ++i) {
    is_element[vector_position(n, inc, i)] = true;
  }
  std::vector<std::size_t> changed;
  for (std::size_t p = 0; p < after.size(); ++p) {
    if (!is_element[p] && bits_of(after[p]) != bits_of(before[p])) {
      changed.push_back(p);
    }
  }
  return changed;
}

// A page of floats that can be neither read nor written: a kernel given it
// crashes on the first access. Lives for the whole test program.
inline float* inaccessible_floats() {
  static void* const page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)),
                                 PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<float*>(page);
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_MATRIX_FORMS_HPP
