// The "N" forms of the triangular band kernels skip a column whose x element
// is zero when the column is reached, and read nothing of a skipped column:
// the fast paths (those chosen for this processor, and the four-lane ones)
// against the plain renderings of the loops, bit for bit, on data made to
// meet the two rules' corners:
// - a solve's quotient that is zero although x(j) was not (an underflow, or
//   a division by an infinite diagonal): the column is not skipped, so its
//   +0 or -0 multiplier meets the column's infinities (NaN) and signed zeros;
// - a skipped column lying on pages that cannot be read: a path that reads
//   it, its diagonal included, crashes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "level2/test/grid_compare.hpp"
#include "level2/test/matrix_forms.hpp"
#include "level2/test/plain_loops.hpp"

namespace kestrun::level2::test {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

using band_kernel = decltype(kernel_set::stbsv);

// One call of stbmv or stbsv with unit increment, DIAG = "N" unless said.
struct band_case {
  const char* uplo;
  int n;
  int k;
  int lda;
  const char* diag = "N";
};

std::string describe(const char* kernel, const band_case& c) {
  std::ostringstream out;
  out << kernel << "(UPLO=" << c.uplo << ", TRANS=N, DIAG=" << c.diag << ", N=" << c.n
      << ", K=" << c.k << ", LDA=" << c.lda << ", INCX=1)";
  return out.str();
}

// x after the call of `kernel` on copies of a and x.
std::vector<float> called(band_kernel kernel, const band_case& c, const float* a,
                          std::vector<float> x) {
  const int incx = 1;
  kernel(c.uplo, "N", c.diag, &c.n, &c.k, a, &c.lda, x.data(), &incx, 1, 1, 1);
  return x;
}

// The sets compared with the plain loops: the linked kernels and the
// kernel sources built for four lanes only.
struct tested_set {
  const char* name;
  kernel_set set;
};

std::vector<tested_set> tested_sets() {
  return {{"linked", linked_kernel_set()},
          {"four lanes", loaded_kernel_set(KESTRUN_LEVEL2_FOUR_LANES_LIBRARY)}};
}

// Every tested set's stbsv (solve) or stbmv gives the plain loop's x on a, x.
void expect_plain_results(bool solve, const band_case& c, const float* a,
                          const std::vector<float>& x) {
  const kernel_set plain = plain::plain_kernel_set();
  const char* kernel = solve ? "stbsv" : "stbmv";
  const std::vector<float> expected = called(solve ? plain.stbsv : plain.stbmv, c, a, x);
  for (const tested_set& tested : tested_sets()) {
    const band_kernel under_test = solve ? tested.set.stbsv : tested.set.stbmv;
    ASSERT_NE(under_test, nullptr) << tested.name;
    const std::vector<float> result = called(under_test, c, a, x);
    // The x87 build reads and skips as the others do, but rounds otherwise.
    if (floats_are_single_precision()) {
      const long at = first_difference(expected, result);
      EXPECT_LT(at, 0) << tested.name << ": " << describe(kernel, c) << " differs at x element "
                       << at;
    }
  }
}

// Band array of order n in the storage of `c`, element (i, j) from 1 set by
// at(i, j, value).
struct band_array {
  band_case c;
  std::vector<float> elements;

  explicit band_array(const band_case& bc, float fill)
      : c(bc), elements(static_cast<std::size_t>(bc.lda) * bc.n, fill) {}

  float& at(int i, int j) {
    const int row = c.uplo[0] == 'U' ? c.k + 1 + i - j : 1 + i - j;
    return elements[static_cast<std::size_t>(j - 1) * c.lda + row - 1];
  }
};

// The two calls where the eight-lane solve window skipped a column whose
// quotient was zero: x(10) = 1 - (+0)*Inf = NaN, not 1; and x(7) = -0 - (+0)*(-1)
// = +0, not -0.
TEST(ZeroColumns, SolveSkipsOnlyWhereTheElementIsZeroBeforeTheDivision) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  {
    const band_case c{"L", 16, 8, 9};
    band_array a(c, 0.0f);
    for (int j = 1; j <= c.n; ++j) {
      a.at(j, j) = 1.0f;
    }
    a.at(2, 2) = infinity;
    a.at(10, 2) = infinity;
    std::vector<float> x(16, 1.0f);
    x[0] = 0.0f;
    expect_plain_results(true, c, a.elements.data(), x);
  }
  {
    const band_case c{"U", 16, 8, 9};
    band_array a(c, 0.0f);
    for (int j = 1; j <= c.n; ++j) {
      a.at(j, j) = 1.0f;
    }
    a.at(15, 15) = 1e30f;
    a.at(7, 15) = -1.0f;
    std::vector<float> x(16, 1.0f);
    x[15] = 0.0f;
    x[14] = 1e-30f;
    x[6] = -0.0f;
    expect_plain_results(true, c, a.elements.data(), x);
  }
}

// Solves and products over the window's band widths and beyond, where one
// column in four has a huge or infinite diagonal and one x element in four
// is tiny or zero, so that quotients underflow to zero; off the diagonal,
// signed zeros and infinities.
TEST(ZeroColumns, ZeroQuotientsKeepTheirColumns) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  test_random random(41);
  for (const char* uplo : {"U", "L"}) {
    for (int n : {16, 40, 203}) {
      for (int k : {7, 8, 9, 15, 16, 31, 32, 63, 64, 65, 200}) {
        const band_case c{uplo, n, k, k + 2};
        band_array a(c, std::numeric_limits<float>::quiet_NaN());
        std::vector<float> x(static_cast<std::size_t>(n));
        const bool upper = uplo[0] == 'U';
        for (int j = 1; j <= n; ++j) {
          const std::uint32_t pick = random.next() % 8;
          a.at(j, j) = pick == 0 ? 1e30f : pick == 1 ? -infinity : 1.0f + random.value() / 2;
          const std::uint32_t x_pick = random.next() % 8;
          x[j - 1] = x_pick == 0 ? 1e-30f : x_pick == 1 ? -0.0f : random.value();
          const int first = upper ? std::max(1, j - k) : j + 1;
          const int last = upper ? j - 1 : std::min(n, j + k);
          for (int i = first; i <= last; ++i) {
            const std::uint32_t e_pick = random.next() % 16;
            a.at(i, j) = e_pick == 0 ? infinity : e_pick == 1 ? -0.0f : random.value() / 8;
          }
        }
        expect_plain_results(true, c, a.elements.data(), x);
        expect_plain_results(false, c, a.elements.data(), x);
      }
    }
  }
}

// A band array whose every column starts a page of its own, the columns of
// the zero x elements unmapped for reading (PROT_NONE) while the kernels run.
class guarded_band {
 public:
  guarded_band(const band_case& c, const std::vector<float>& x, test_random& random)
      : page_floats_(static_cast<int>(sysconf(_SC_PAGESIZE) / sizeof(float))),
        column_floats_(round_up(c.lda)),
        bytes_(static_cast<std::size_t>(column_floats_) * c.n * sizeof(float)) {
    void* mapped =
        mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapped, MAP_FAILED);
    floats_ = static_cast<float*>(mapped);
    for (std::size_t e = 0; e < bytes_ / sizeof(float); ++e) {
      floats_[e] = random.value();
    }
    for (int j = 0; j < c.n; ++j) {
      if (internal::is_zero(x[static_cast<std::size_t>(j)])) {
        EXPECT_EQ(mprotect(floats_ + static_cast<std::size_t>(j) * column_floats_,
                           static_cast<std::size_t>(column_floats_) * sizeof(float), PROT_NONE),
                  0);
      }
    }
  }
  guarded_band(const guarded_band&) = delete;
  guarded_band& operator=(const guarded_band&) = delete;
  ~guarded_band() { munmap(floats_, bytes_); }

  // The leading dimension: whole pages per column.
  int lda() const { return column_floats_; }
  const float* data() const { return floats_; }

 private:
  int round_up(int lda) const { return (lda + page_floats_ - 1) / page_floats_ * page_floats_; }

  int page_floats_;
  int column_floats_;
  std::size_t bytes_;
  float* floats_ = nullptr;
};

// The products' "N" forms read nothing of a column whose x element is zero,
// over the band widths of every path (by columns, by rows, the window, the
// widest walks and beyond), both diagonals, one column in three skipped; in
// every build (the x87 one compares no values).
TEST(ZeroColumns, ProductsReadNothingOfASkippedColumn) {
  test_random random(42);
  for (const char* uplo : {"U", "L"}) {
    for (const char* diag : {"N", "U"}) {
      for (int n : {2, 17, 48}) {
        for (int k : {1, 3, 7, 8, 16, 64, 65, 200, 383, 384}) {
          std::vector<float> x(static_cast<std::size_t>(n));
          for (int j = 0; j < n; ++j) {
            x[static_cast<std::size_t>(j)] =
                j % 3 == 0 ? (j % 2 == 0 ? 0.0f : -0.0f) : random.nonzero_value();
          }
          band_case c{uplo, n, k, k + 1, diag};
          const guarded_band a(c, x, random);
          c.lda = a.lda();
          expect_plain_results(false, c, a.data(), x);
        }
      }
    }
  }
}

// The example that crashed: n = 2, k = 1, "U", the first column unreadable.
TEST(ZeroColumns, SmallestUpperProductReadsNothingOfItsSkippedColumn) {
  test_random random(43);
  const std::vector<float> x = {0.0f, 1.0f};
  band_case c{"U", 2, 1, 1024};
  const guarded_band a(c, x, random);
  c.lda = a.lda();
  expect_plain_results(false, c, a.data(), x);
}

}  // namespace
}  // namespace kestrun::level2::test
