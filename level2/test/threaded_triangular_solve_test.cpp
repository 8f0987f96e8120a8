// The triangular solves split among threads (diagonal blocks on the calling
// thread, the off-chain updates in pieces) store bit for bit what the plain
// loops store, for every thread count: strsv, stbsv and stpsv, every form,
// increments 1, -1, 2, -3 (and 0, which stays in one piece), orders and
// blocks around the pieces' and blocks' boundaries, band widths from 0 to
// wider than the matrix, on dense values and on sparse ones with signed
// zeros, infinities, a NaN and zero and infinite divisors. What a call must
// not read (the other triangle, a unit diagonal, the band's outside, the
// gaps of x) is NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/test/matrix_forms.hpp"
#include "level2/test/plain_loops.hpp"
#include "level2/test/test_data.hpp"
#include "level2/test/thread_sweep.hpp"
#include <kestrun/level2_kernel_set.h>

namespace kestrun::level2::test {
namespace {

// dense: every stored element drawn. zeros: most elements of A and all of x
// +0 or -0 but one x(j) over an infinite divisor, whose quotient 0 must
// still be subtracted (where the sign of a zero changes), while the columns
// of zero x(j) must be skipped. specials: sparse, with an infinity and a NaN in
// x and a zero divisor (each spoils what comes after it in the loops' order,
// not before).
enum class values { dense, zeros, specials };

struct solve_case {
  storage_form form;
  const char* uplo;
  const char* trans;
  const char* diag;
  int n, k, incx;
  int block;  // forced columns per diagonal block
  values kind;

  std::string description() const {
    std::ostringstream d;
    d << (form == storage_form::full   ? "strsv"
          : form == storage_form::band ? "stbsv"
                                       : "stpsv")
      << " " << uplo << trans << diag << " n " << n << " k " << k << " incx " << incx << " block "
      << block
      << (kind == values::dense   ? " dense"
          : kind == values::zeros ? " zeros"
                                  : " specials");
    return d.str();
  }
};

// Forces the diagonal blocks' columns for the object's lifetime.
class forced_block {
 public:
  explicit forced_block(int columns) { internal::forced_solve_block = columns; }
  forced_block(const forced_block&) = delete;
  forced_block& operator=(const forced_block&) = delete;
  ~forced_block() { internal::forced_solve_block.reset(); }
};

// The arrays of a case: the matrix in its storage form (NaN wherever the
// call must not read) and x with NaN in the gaps of its increment.
struct solve_data {
  std::vector<float> a, x;
  int lda = 0;
};

solve_data data_of(const solve_case& c) {
  test_random random(static_cast<std::uint64_t>(c.n) * 131 + static_cast<std::uint64_t>(c.k) * 7 +
                     static_cast<std::uint64_t>(c.block));
  const bool upper = c.uplo[0] == 'U';
  const bool unit = c.diag[0] == 'U';
  const bool sparse = c.kind != values::dense;
  const bool specials = c.kind == values::specials;
  const int width = std::max(1, std::min(c.k, c.n - 1));
  const float off_scale = 0.5f / static_cast<float>(width);
  const auto element = [&](int i, int j) {
    if (i == j) {
      if (unit) {
        return quiet_nan();
      }
      if (specials && j == c.n / 3) {
        return 0.0f;
      }
      if (sparse && j == c.n / 2) {
        return std::numeric_limits<float>::infinity();
      }
      const float d = random.nonzero_value();
      return d < 0 ? d - 1.0f : d + 1.0f;
    }
    const float v = random.value() * off_scale;
    if (c.kind == values::zeros && j == c.n / 2) {
      return -off_scale;  // x(i) = -0 minus (+0)·(-off_scale) is +0
    }
    if (sparse && random.next() % 8 != 0) {
      return random.next() % 2 == 0 ? 0.0f : -0.0f;
    }
    return v;
  };
  const auto stored = [&](int i, int j) {
    const bool in_triangle = upper ? i <= j : i >= j;
    return in_triangle && (c.form != storage_form::band || std::abs(i - j) <= c.k);
  };
  solve_data d;
  if (c.form == storage_form::packed) {
    for (int j = 0; j < c.n; ++j) {
      for (int i = upper ? 0 : j; i <= (upper ? j : c.n - 1); ++i) {
        d.a.push_back(element(i, j));
      }
    }
    d.a.push_back(quiet_nan());
  } else if (c.form == storage_form::full) {
    d.lda = c.n + 2;
    d.a.assign(static_cast<std::size_t>(d.lda) * c.n, quiet_nan());
    for (int j = 0; j < c.n; ++j) {
      for (int i = 0; i < c.n; ++i) {
        if (stored(i, j)) {
          d.a[static_cast<std::size_t>(j) * d.lda + i] = element(i, j);
        }
      }
    }
  } else {
    d.lda = c.k + 2;
    d.a.assign(static_cast<std::size_t>(d.lda) * c.n, quiet_nan());
    for (int j = 0; j < c.n; ++j) {
      for (int i = std::max(0, j - c.k); i <= std::min(c.n - 1, j + c.k); ++i) {
        if (stored(i, j)) {
          d.a[static_cast<std::size_t>(j) * d.lda + (upper ? c.k + i - j : i - j)] = element(i, j);
        }
      }
    }
  }
  const int step = std::max(1, std::abs(c.incx));
  d.x.assign(static_cast<std::size_t>(1 + (c.n - 1) * step), quiet_nan());
  for (int e = 0; e < c.n; ++e) {
    float v = random.value();
    if (c.kind == values::zeros || (specials && random.next() % 4 != 0)) {
      v = random.next() % 2 == 0 ? 0.0f : -0.0f;
    }
    if (sparse && e == c.n / 2) {
      v = 1.5f;
    }
    if (specials && e == c.n / 4 && c.n >= 8) {
      v = -std::numeric_limits<float>::infinity();
    }
    if (specials && e == c.n - 2 && c.n >= 12) {
      v = quiet_nan();
    }
    d.x[static_cast<std::size_t>(e * step)] = v;
  }
  return d;
}

void call_solve(const kernel_set& s, const solve_case& c, const std::vector<float>& a, int lda,
                std::vector<float>& x) {
  int n = c.n, k = c.k, incx = c.incx;
  if (c.form == storage_form::full) {
    s.strsv(c.uplo, c.trans, c.diag, &n, a.data(), &lda, x.data(), &incx, 1, 1, 1);
  } else if (c.form == storage_form::band) {
    s.stbsv(c.uplo, c.trans, c.diag, &n, &k, a.data(), &lda, x.data(), &incx, 1, 1, 1);
  } else {
    s.stpsv(c.uplo, c.trans, c.diag, &n, a.data(), x.data(), &incx, 1, 1, 1);
  }
}

// Runs the case with the plain loops, then split into each swept thread
// count with its forced blocks; reports the first differing element.
void expect_plain_results(const solve_case& c) {
  const solve_data d = data_of(c);
  std::vector<float> expected = d.x;
  call_solve(plain::plain_kernel_set(), c, d.a, d.lda, expected);
  for (const int threads : swept_thread_counts) {
    std::vector<float> x = d.x;
    {
      const split_calls split(threads);
      const forced_block blocks(c.block);
      call_solve(linked_kernel_set(), c, d.a, d.lda, x);
    }
    const long at = first_difference(expected, x);
    EXPECT_LT(at, 0) << c.description() << ", " << threads << " threads: x differs at " << at;
  }
}

// Every form and increment of one storage form at the given (order, block,
// band width) triples; the sparse values with a positive and a negative
// increment.
struct shape {
  int n, block, k;
};

void expect_all_forms(storage_form form, const std::vector<shape>& shapes) {
  for (const shape& s : shapes) {
    for (const char* uplo : {"U", "L"}) {
      for (const char* trans : {"N", "T"}) {
        for (const char* diag : {"N", "U"}) {
          for (const int incx : {1, -1, 2, -3}) {
            expect_plain_results({form, uplo, trans, diag, s.n, s.k, incx, s.block, values::dense});
          }
          for (const int incx : {1, -3}) {
            for (const values kind : {values::zeros, values::specials}) {
              expect_plain_results({form, uplo, trans, diag, s.n, s.k, incx, s.block, kind});
            }
          }
        }
      }
    }
  }
}

// Orders below, at and beyond one block and several, odd and even; blocks
// shorter and longer than the chains' and column blocks' eight, one past
// the one-column limit of the "N" forms' four-lane path.
const std::vector<shape> triangle_shapes = {
    {1, 3, 0}, {7, 3, 0}, {16, 8, 0}, {29, 5, 0}, {41, 16, 0}, {150, 70, 0},
};

TEST(ThreadedTriangularSolve, FullStorageMatchesThePlainLoops) {
  if (!rounds_to_single()) {
    GTEST_SKIP() << "x87 arithmetic: bit-for-bit comparison does not apply";
  }
  expect_all_forms(storage_form::full, triangle_shapes);
}

TEST(ThreadedTriangularSolve, PackedStorageMatchesThePlainLoops) {
  if (!rounds_to_single()) {
    GTEST_SKIP() << "x87 arithmetic: bit-for-bit comparison does not apply";
  }
  expect_all_forms(storage_form::packed, triangle_shapes);
}

// Band widths 0, 1, 7, 8, 9 (the eight-lane window's lower end), 64, 65 (its
// upper end), and wider than the matrix; blocks shorter and longer than the
// band and long enough for the window's groups.
TEST(ThreadedTriangularSolve, BandStorageMatchesThePlainLoops) {
  if (!rounds_to_single()) {
    GTEST_SKIP() << "x87 arithmetic: bit-for-bit comparison does not apply";
  }
  expect_all_forms(storage_form::band, {
                                           {23, 4, 0},
                                           {23, 5, 1},
                                           {37, 6, 7},
                                           {50, 24, 8},
                                           {50, 9, 9},
                                           {141, 40, 64},
                                           {141, 17, 65},
                                           {30, 7, 45},
                                       });
}

// Increment 0 (every element in one place) stays in one piece.
TEST(ThreadedTriangularSolve, ZeroIncrementMatchesThePlainLoops) {
  if (!rounds_to_single()) {
    GTEST_SKIP() << "x87 arithmetic: bit-for-bit comparison does not apply";
  }
  for (const storage_form form : {storage_form::full, storage_form::band, storage_form::packed}) {
    for (const char* trans : {"N", "T"}) {
      expect_plain_results({form, "U", trans, "N", 9, 3, 0, 2, values::dense});
      expect_plain_results({form, "L", trans, "U", 9, 3, 0, 2, values::dense});
    }
  }
}

// Without forcing: a solve above the threshold splits into the budget's
// pieces, and one that cannot split safely or has nothing to split stays in
// one; a split call of the plan's own blocks still matches the loops.
TEST(ThreadedTriangularSolve, LargeCallsSplitByDefault) {
  kestrun_set_num_threads(4);
  const internal::triangular_options options{true, false, false};
  const auto pieces = [&](storage_form form, int n, int k, int incx) {
    const internal::triangular_call call{form, internal::triangular_operation::solve, options, n, k,
                                         incx};
    return internal::triangular_solve_pieces(call, internal::triangular_solve_block(call));
  };

  EXPECT_EQ(pieces(storage_form::full, 4096, 0, 1), 4);
  EXPECT_EQ(pieces(storage_form::packed, 4096, 0, -2), 4);
  const int wide = static_cast<int>(internal::solve_band_off_diagonals_fewest);
  EXPECT_EQ(pieces(storage_form::band, 1 << 14, wide, 1), 4);
  EXPECT_EQ(pieces(storage_form::full, 4096, 0, 0), 1);
  EXPECT_EQ(pieces(storage_form::band, 1 << 14, wide - 1, 1), 1);
  EXPECT_EQ(
      pieces(storage_form::full, static_cast<int>(internal::solve_block_columns_fewest), 0, 1), 1);

  for (const char* trans : {"N", "T"}) {
    if (!rounds_to_single()) {
      break;  // x87 arithmetic: bit-for-bit comparison does not apply
    }
    const solve_case c{storage_form::full, "U", trans, "N", 1200, 0, 1, 0, values::dense};
    const solve_data d = data_of(c);
    std::vector<float> expected = d.x;
    call_solve(plain::plain_kernel_set(), c, d.a, d.lda, expected);
    std::vector<float> x = d.x;
    call_solve(linked_kernel_set(), c, d.a, d.lda, x);
    EXPECT_LT(first_difference(expected, x), 0) << c.description();
  }
  kestrun_set_num_threads(0);
}

}  // namespace
}  // namespace kestrun::level2::test
