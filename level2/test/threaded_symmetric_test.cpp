// The symmetric products ssymv, ssbmv and sspmv split among threads store
// bit for bit what the one-thread plain loops store, for every thread count
// of the sweep: both triangles, positive, negative, non-unit and (for x) zero
// increments, orders and band widths around the pieces' boundaries, special
// values, and NaN in every array element outside the stored triangle and
// the vectors. A call large enough splits by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/test/grid_compare.hpp"
#include "level2/test/matrix_forms.hpp"
#include "level2/test/plain_loops.hpp"
#include "level2/test/thread_sweep.hpp"

namespace kestrun::level2::test {
namespace {

enum class kernel { ssymv, ssbmv, sspmv };

const char* name(kernel k) {
  constexpr const char* names[] = {"ssymv", "ssbmv", "sspmv"};
  return names[static_cast<int>(k)];
}

struct increments {
  int x, y;
};

// Increment pairs: unit, each vector reversed, non-unit of both signs, and x
// read from one element.
constexpr increments increment_pairs[] = {{1, 1}, {-1, 1}, {1, -1}, {2, -3}, {-3, 2}, {0, 1}};

struct scalars {
  float alpha, beta;
};

const float inf = std::numeric_limits<float>::infinity();

// alpha and beta: ones, zeros (beta = 0 stores +0 over NaN in y), others,
// and infinite and NaN scalars.
const scalars scalar_pairs[] = {{1.0f, 0.0f},  {1.0f, 1.0f},       {-0.75f, 1.0f}, {2.5f, 0.0f},
                                {1.0f, -1.5f}, {0.0f, 0.5f},       {-3.0f, 0.25f}, {inf, 1.0f},
                                {0.5f, -inf},  {quiet_nan(), 1.0f}};

struct product_case {
  kernel which;
  const char* uplo;
  int n, k;  // k: band kernels only
  increments inc;
  scalars s;
  grid_values values;
};

std::string describe(const product_case& c) {
  std::ostringstream d;
  d << name(c.which) << " uplo " << c.uplo << " n " << c.n;
  if (c.which == kernel::ssbmv) {
    d << " k " << c.k;
  }
  d << " incx " << c.inc.x << " incy " << c.inc.y << " alpha " << c.s.alpha << " beta " << c.s.beta
    << (c.values == grid_values::special ? " special values" : "");
  return d.str();
}

// The arrays of a call: the stored triangle (every other array element
// NaN, a row of NaN beyond a band's rows), x and y with random gaps.
struct product_arrays {
  std::vector<float> a, x, y;
  int lda = 1;
};

product_arrays arrays_of(const product_case& c, std::uint64_t seed) {
  test_random random(seed, c.values);
  const bool upper = c.uplo[0] == 'U';
  const square_matrix m = random_matrix(random, c.n, 1.0f, false);
  product_arrays arrays;
  switch (c.which) {
    case kernel::ssymv:
      arrays.lda = c.n + 1;
      arrays.a = full_form(m, upper, arrays.lda, quiet_nan());
      break;
    case kernel::ssbmv:
      arrays.lda = c.k + 2;
      arrays.a = band_form(m, upper, c.k, arrays.lda, quiet_nan());
      break;
    case kernel::sspmv:
      arrays.a = packed_form(m, upper);
      break;
  }
  arrays.x = strided(random.values(static_cast<std::size_t>(c.n)), c.inc.x, random);
  arrays.y = strided(random.values(static_cast<std::size_t>(c.n)), c.inc.y, random);
  return arrays;
}

void run(const kernel_set& set, const product_case& c, product_arrays& p) {
  const float alpha = c.s.alpha;
  const float beta = c.s.beta;
  switch (c.which) {
    case kernel::ssymv:
      set.ssymv(c.uplo, &c.n, &alpha, p.a.data(), &p.lda, p.x.data(), &c.inc.x, &beta, p.y.data(),
                &c.inc.y, 1);
      break;
    case kernel::ssbmv:
      set.ssbmv(c.uplo, &c.n, &c.k, &alpha, p.a.data(), &p.lda, p.x.data(), &c.inc.x, &beta,
                p.y.data(), &c.inc.y, 1);
      break;
    case kernel::sspmv:
      set.sspmv(c.uplo, &c.n, &alpha, p.a.data(), p.x.data(), &c.inc.x, &beta, p.y.data(), &c.inc.y,
                1);
      break;
  }
}

// Runs every case with the plain loops and, for each swept thread count,
// split into that many pieces; reports each difference.
void expect_plain_results(const std::vector<product_case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const product_case& c = cases[i];
    const product_arrays given = arrays_of(c, 1000 + i);
    product_arrays expected = given;
    run(plain::plain_kernel_set(), c, expected);
    for (const int threads : swept_thread_counts) {
      product_arrays got = given;
      {
        const split_calls split(threads);
        run(linked_kernel_set(), c, got);
      }
      const long in_y = first_difference(expected.y, got.y);
      const long in_x = first_difference(expected.x, got.x);
      const long in_a = first_difference(expected.a, got.a);
      EXPECT_TRUE(in_y < 0 && in_x < 0 && in_a < 0)
          << describe(c) << ", " << threads << " threads: differs (y at " << in_y << ", x at "
          << in_x << ", a at " << in_a << ")";
    }
  }
}

// Each order, triangle and increment pair, the scalars and kinds of values
// taking turns.
std::vector<product_case> full_and_packed_cases(kernel which) {
  std::vector<product_case> cases;
  int turn = 0;
  for (const int n : {1, 3, 15, 16, 17, 40, 77}) {
    for (const char* uplo : {"U", "L"}) {
      for (const increments inc : increment_pairs) {
        const scalars s = scalar_pairs[turn % std::size(scalar_pairs)];
        const grid_values values = turn % 2 == 0 ? grid_values::ordinary : grid_values::special;
        cases.push_back({which, uplo, n, 0, inc, s, values});
        ++turn;
      }
    }
  }
  return cases;
}

// Band widths from none to the whole matrix (k = n - 1) at each order, both
// triangles, unit increments and one other pair in turn.
std::vector<product_case> band_cases() {
  std::vector<product_case> cases;
  int turn = 0;
  for (const int n : {1, 10, 17, 70, 131}) {
    std::vector<int> widths;
    for (const int k : {0, 1, 7, 8, 9, 64, 65, n - 1}) {
      if (k >= 0 && k < n && std::find(widths.begin(), widths.end(), k) == widths.end()) {
        widths.push_back(k);
      }
    }
    for (const int k : widths) {
      for (const char* uplo : {"U", "L"}) {
        const increments other = increment_pairs[1 + turn % (std::size(increment_pairs) - 1)];
        for (const increments inc : {increment_pairs[0], other}) {
          const scalars s = scalar_pairs[turn % std::size(scalar_pairs)];
          const grid_values values = turn % 2 == 0 ? grid_values::ordinary : grid_values::special;
          cases.push_back({kernel::ssbmv, uplo, n, k, inc, s, values});
          ++turn;
        }
      }
    }
  }
  return cases;
}

class ThreadedSymmetric : public testing::Test {
 protected:
  void SetUp() override {
    if (!floats_are_single_precision()) {
      GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
    }
  }
};

TEST_F(ThreadedSymmetric, SsymvStoresThePlainLoopsResultsForEveryThreadCount) {
  expect_plain_results(full_and_packed_cases(kernel::ssymv));
}

TEST_F(ThreadedSymmetric, SspmvStoresThePlainLoopsResultsForEveryThreadCount) {
  expect_plain_results(full_and_packed_cases(kernel::sspmv));
}

TEST_F(ThreadedSymmetric, SsbmvStoresThePlainLoopsResultsForEveryThreadCount) {
  expect_plain_results(band_cases());
}

// The order of the smallest full triangle that splits by default.
int smallest_split_order() {
  int n = 1;
  while (internal::packed_size(n) < internal::symmetric_elements_fewest) {
    ++n;
  }
  return n;
}

TEST(ThreadedSymmetricPlan, SplitsLargeCallsUnlessAllOfYIsOneElement) {
  const int n = smallest_split_order();
  kestrun_set_num_threads(internal::symmetric_pieces_fewest - 1);
  const int too_few = internal::symmetric_pieces({storage_form::full, true, 4 * n, 0, 1, 1});
  kestrun_set_num_threads(4);

  const int full = internal::symmetric_pieces({storage_form::full, true, n, 0, 1, 1});
  const int zero_x = internal::symmetric_pieces({storage_form::packed, false, n, 0, 0, -2});
  const int zero_y = internal::symmetric_pieces({storage_form::full, true, n, 0, 1, 0});
  const int smaller = internal::symmetric_pieces({storage_form::full, true, n - 1, 0, 1, 1});
  const int band = internal::symmetric_pieces({storage_form::band, false, 4 * n, n / 4, 1, 1});
  const int narrow_k = static_cast<int>(internal::symmetric_band_off_diagonals_fewest) - 1;
  const int narrow = internal::symmetric_pieces({storage_form::band, true, 16 * n, narrow_k, 1, 1});
  kestrun_set_num_threads(0);

  EXPECT_EQ(too_few, 1) << "order " << 4 * n << ", budget "
                        << internal::symmetric_pieces_fewest - 1;
  EXPECT_EQ(full, 4) << "order " << n;
  EXPECT_EQ(zero_x, 4) << "order " << n;
  EXPECT_EQ(zero_y, 1) << "order " << n;
  EXPECT_EQ(smaller, 1) << "order " << n - 1;
  EXPECT_EQ(band, 4) << "order " << 4 * n << ", k " << n / 4;
  EXPECT_EQ(narrow, 1) << "order " << 16 * n << ", k " << narrow_k;
}

TEST_F(ThreadedSymmetric, LargeCallSplitByDefaultStoresThePlainLoopsResults) {
  const product_case c{kernel::ssymv, "L",           smallest_split_order(), 0,
                       {-1, 2},       {0.5f, -1.5f}, grid_values::special};
  const product_arrays given = arrays_of(c, 7);
  product_arrays expected = given;
  product_arrays got = given;
  run(plain::plain_kernel_set(), c, expected);

  kestrun_set_num_threads(4);
  run(linked_kernel_set(), c, got);
  kestrun_set_num_threads(0);

  EXPECT_LT(first_difference(expected.y, got.y), 0) << describe(c);
  EXPECT_LT(first_difference(expected.x, got.x), 0) << describe(c);
}

}  // namespace
}  // namespace kestrun::level2::test
