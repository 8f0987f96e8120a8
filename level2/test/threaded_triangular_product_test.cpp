// The triangular products strmv, stbmv and stpmv split into pieces for 1, 2,
// 3, 5, 8 and 15 threads store bit for bit what the plain loops store: every
// form, unit and non-unit diagonal, increments 1, -1, 2, -3 and 0, orders
// below and around the piece counts, band widths from 0 to wider than the
// matrix, with signed zeros, infinities and NaN in x and in the triangle, and
// NaN wherever a call must not read (the other triangle, outside the band,
// a unit diagonal). And a call above the threshold splits by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/test/grid_compare.hpp"
#include "level2/test/matrix_forms.hpp"
#include "level2/test/plain_loops.hpp"
#include "level2/test/thread_sweep.hpp"

namespace kestrun::level2::test {
namespace {

struct product_case {
  storage_form form;
  int n;
  int k;  // band only
  int incx;
  grid_values values;
};

const char* kernel_name(storage_form form) {
  return form == storage_form::full ? "strmv" : form == storage_form::band ? "stbmv" : "stpmv";
}

std::ostream& operator<<(std::ostream& out, const product_case& c) {
  out << kernel_name(c.form) << " n " << c.n;
  if (c.form == storage_form::band) {
    out << " k " << c.k;
  }
  return out << " incx " << c.incx
             << (c.values == grid_values::special ? " special values" : " ordinary values");
}

// The triangle `upper` of m in the case's storage form (lda n + 2, or k + 3
// for a band), every array element outside it NaN, and its diagonal NaN for
// a unit diagonal.
std::vector<float> stored_triangle(const product_case& c, square_matrix m, bool upper, bool unit,
                                   int lda) {
  if (unit) {
    for (int j = 0; j < m.n; ++j) {
      m.at(j, j) = quiet_nan();
    }
  }
  switch (c.form) {
    case storage_form::full:
      return full_form(m, upper, lda, quiet_nan());
    case storage_form::band:
      return band_form(m, upper, c.k, lda, quiet_nan());
    default:
      return packed_form(m, upper);
  }
}

// Runs the case's kernel from `set` on a and x (changed in place).
void run_product(const kernel_set& set, const product_case& c, const char* uplo, const char* trans,
                 const char* diag, int lda, std::vector<float>& a, std::vector<float>& x) {
  switch (c.form) {
    case storage_form::full:
      set.strmv(uplo, trans, diag, &c.n, a.data(), &lda, x.data(), &c.incx, 1, 1, 1);
      return;
    case storage_form::band:
      set.stbmv(uplo, trans, diag, &c.n, &c.k, a.data(), &lda, x.data(), &c.incx, 1, 1, 1);
      return;
    default:
      set.stpmv(uplo, trans, diag, &c.n, a.data(), x.data(), &c.incx, 1, 1, 1);
      return;
  }
}

// Every form and diagonal of the case, at every swept thread count, against
// the plain loops; the arrays compared whole (x's gaps and padding included).
void expect_plain_results_at_every_thread_count(const product_case& c) {
  test_random random(static_cast<std::uint64_t>(c.n) * 1000 + static_cast<std::uint64_t>(c.k),
                     c.values);
  const square_matrix m = random_matrix(random, c.n, 1.0f, false);
  const std::vector<float> x_start =
      strided(random.values(static_cast<std::size_t>(c.n)), c.incx, random);
  const int lda = c.form == storage_form::band ? c.k + 3 : c.n + 2;
  for (const char* uplo : {"U", "L"}) {
    for (const char* trans : {"N", "T"}) {
      for (const char* diag : {"N", "U"}) {
        const std::vector<float> a_start = stored_triangle(c, m, *uplo == 'U', *diag == 'U', lda);
        std::vector<float> a_plain = a_start;
        std::vector<float> x_plain = x_start;
        run_product(plain::plain_kernel_set(), c, uplo, trans, diag, lda, a_plain, x_plain);
        for (const int threads : swept_thread_counts) {
          std::vector<float> a = a_start;
          std::vector<float> x = x_start;
          {
            const split_calls split(threads);
            run_product(linked_kernel_set(), c, uplo, trans, diag, lda, a, x);
          }
          const long in_x = first_difference(x_plain, x);
          const long in_a = first_difference(a_plain, a);
          EXPECT_TRUE(in_x < 0 && in_a < 0)
              << c << " uplo " << uplo << " trans " << trans << " diag " << diag << ", " << threads
              << " threads: differs (x at " << in_x << ", a at " << in_a << ")";
        }
      }
    }
  }
}

constexpr int increments[] = {1, -1, 2, -3, 0};

// Full and packed storage: tiny orders (fewer elements than pieces), orders
// whose slices reach the four-lane paths' blocks of eight and of 64 columns.
std::vector<product_case> triangle_cases(storage_form form) {
  std::vector<product_case> cases;
  for (const int n : {1, 2, 5, 14, 67, 130}) {
    for (const int incx : increments) {
      cases.push_back({form, n, 0, incx, grid_values::ordinary});
      if (n >= 5 && n <= 67) {
        cases.push_back({form, n, 0, incx, grid_values::special});
      }
    }
  }
  return cases;
}

// Band storage: band widths around the band paths' limits (window, walks),
// each at an order below the width (the band wider than the matrix), a bit
// above it, and about twice it (slices both narrower and wider than the
// band; left out for the widest band, whose path is that of the next
// narrower one's slices); unit increment (every band path) and one other
// increment in turn (for the widest bands at the smallest order only: the
// loops serve every width alike).
std::vector<product_case> band_cases() {
  std::vector<product_case> cases;
  int turn = 0;
  for (const int k : {0, 1, 7, 8, 9, 64, 65, 383, 384}) {
    for (const int n : {k / 2 + 1, k + 9, 2 * k + 31}) {
      if (k == 384 && n == 2 * k + 31) {
        continue;
      }
      const int other = increments[1 + turn++ % 4];
      cases.push_back({storage_form::band, n, k, 1, grid_values::ordinary});
      if (k < 383 || n == k / 2 + 1) {
        cases.push_back({storage_form::band, n, k, other, grid_values::ordinary});
      }
      if (k <= 65) {
        cases.push_back({storage_form::band, n, k, 1, grid_values::special});
        cases.push_back({storage_form::band, n, k, other, grid_values::special});
      }
    }
  }
  return cases;
}

// The kernel of a storage form, as the tests' parameter.
struct product_kernel {
  storage_form form;
};

void PrintTo(product_kernel kernel, std::ostream* out) { *out << kernel_name(kernel.form); }

class ThreadedTriangularProduct : public testing::TestWithParam<product_kernel> {};

TEST_P(ThreadedTriangularProduct, StoresWhatThePlainLoopsStoreAtEveryThreadCount) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const storage_form form = GetParam().form;
  const std::vector<product_case> cases =
      form == storage_form::band ? band_cases() : triangle_cases(form);

  for (const product_case& c : cases) {
    expect_plain_results_at_every_thread_count(c);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStorageForm, ThreadedTriangularProduct,
                         testing::Values(product_kernel{storage_form::full},
                                         product_kernel{storage_form::band},
                                         product_kernel{storage_form::packed}),
                         [](const testing::TestParamInfo<product_kernel>& info) {
                           return std::string(kernel_name(info.param.form));
                         });

// The smallest order whose triangle reaches threaded_elements_fewest.
int order_at_threshold() {
  int n = 1;
  while (internal::packed_size(n) < internal::threaded_elements_fewest) {
    ++n;
  }
  return n;
}

TEST(ThreadedTriangularProductPlan, SplitsFromTheThresholdOnButNeverWithIncrementZero) {
  const int n = order_at_threshold();
  const internal::triangular_call at{
      storage_form::full, internal::triangular_operation::product, {true, false, false}, n, 0, 1};
  internal::triangular_call below = at;
  below.n = n - 1;
  internal::triangular_call aliased = at;
  aliased.incx = 0;
  kestrun_set_num_threads(4);

  const int pieces_at = internal::triangular_product_pieces(at);
  const int pieces_below = internal::triangular_product_pieces(below);
  const int pieces_aliased = internal::triangular_product_pieces(aliased);
  test_random random(7);
  std::vector<float> x_plain = random.values(static_cast<std::size_t>(n));
  std::vector<float> x = x_plain;
  const product_case c{storage_form::full, n, 0, 1, grid_values::ordinary};
  std::vector<float> a =
      stored_triangle(c, random_matrix(random, n, 1.0f, false), true, false, n + 2);
  run_product(plain::plain_kernel_set(), c, "U", "N", "N", n + 2, a, x_plain);
  run_product(linked_kernel_set(), c, "U", "N", "N", n + 2, a, x);
  kestrun_set_num_threads(0);

  EXPECT_GT(pieces_at, 1) << "order " << n;
  EXPECT_EQ(pieces_below, 1) << "order " << n - 1;
  EXPECT_EQ(pieces_aliased, 1);
  if (floats_are_single_precision()) {
    EXPECT_LT(first_difference(x_plain, x), 0) << "strmv order " << n << " on 4 threads";
  }
}

}  // namespace
}  // namespace kestrun::level2::test
