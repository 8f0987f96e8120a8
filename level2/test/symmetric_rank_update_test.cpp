// Tests of the symmetric rank-one and rank-two updates: ssyr, sspr, ssyr2,
// sspr2.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <kestrun/level2_kernel_set.h>
#include "level2/test/matrix_forms.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

// Runs four matrix update routines from a table of function pointers and checks their results bit
// for bit, against untouched copies, or against double-precision arithmetic. An update_case fixes
// one call's arguments, option_cases makes an upper and a lower variant, and call sends a case to
// the matching routine. Array contents come from a seeded generator, so the order of the draws is
// part of each test's data. Unused storage is often filled with NaN, so that a stray read shows up
// in the results.
enum class kernel { ssyr, sspr, ssyr2, sspr2 };

bool packed(kernel k) { return k == kernel::sspr || k == kernel::sspr2; }
bool rank2(kernel k) { return k == kernel::ssyr2 || k == kernel::sspr2; }
// The enumerator's value indexes the array, so the strings must stay in the order of the enum.
const char* name(kernel k) {
  constexpr const char* names[] = {"ssyr", "sspr", "ssyr2", "sspr2"};
  return names[static_cast<int>(k)];
}

constexpr kernel all_kernels[] = {kernel::ssyr, kernel::sspr, kernel::ssyr2, kernel::sspr2};

struct update_case {
  kernel which;
  const char* uplo;
  int n;
  float alpha;
  int incx;
  int incy;  // rank two only
  int lda;   // full storage only
};

// Leaves out arguments the routine does not take, so a failure trace shows only what was passed.
std::string describe(const update_case& c) {
  std::ostringstream out;
  out << name(c.which) << "(UPLO=" << c.uplo << ", N=" << c.n << ", ALPHA=" << c.alpha
      << ", INCX=" << c.incx;
  if (rank2(c.which)) {
    out << ", INCY=" << c.incy;
  }
  if (!packed(c.which)) {
    out << ", LDA=" << c.lda;
  }
  out << ")";
  return out.str();
}

struct update_data {
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> a;  // full or packed
};

// The routines take scalars by address, as Fortran does; the trailing 1 is the length of the UPLO
// text. Rank-one kernels ignore y, and packed ones ignore c.lda.
void call(const kernel_set& set, const update_case& c, float* x, float* y, float* a) {
  switch (c.which) {
    case kernel::ssyr:
      set.ssyr(c.uplo, &c.n, &c.alpha, x, &c.incx, a, &c.lda, 1);
      break;
    case kernel::sspr:
      set.sspr(c.uplo, &c.n, &c.alpha, x, &c.incx, a, 1);
      break;
    case kernel::ssyr2:
      set.ssyr2(c.uplo, &c.n, &c.alpha, x, &c.incx, y, &c.incy, a, &c.lda, 1);
      break;
    case kernel::sspr2:
      set.sspr2(c.uplo, &c.n, &c.alpha, x, &c.incx, y, &c.incy, a, 1);
      break;
  }
}

void call(const kernel_set& set, const update_case& c, update_data& d) {
  call(set, c, d.x.data(), d.y.data(), d.a.data());
}

// Anything but a leading 'U' counts as lower, so this is meaningful only for cases with a valid
// UPLO.
bool upper(const update_case& c) { return c.uplo[0] == 'U'; }

// The case's matrix array from m: the named triangle in packed or full
// storage, every other element of a full array (other triangle, padding)
// `fill`.
std::vector<float> matrix_array(const update_case& c, const square_matrix& m, float fill) {
  return packed(c.which) ? packed_form(m, upper(c)) : full_form(m, upper(c), c.lda, fill);
}

// The matrix is drawn first, then x, then y: a braced list is evaluated left to right. Reordering
// these draws changes the data for a given seed. y is drawn even for rank-one kernels.
update_data random_data(test_random& random, const update_case& c, float fill) {
  const square_matrix m = random_matrix(random, c.n, 1.0f, false);
  return {spread(random.values(c.n), c.incx, fill), spread(random.values(c.n), c.incy, fill),
          matrix_array(c, m, fill)};
}

// LDA = n + 2 leaves two padding rows below each column, so code that confuses N with LDA
// addresses wrong elements.
std::vector<update_case> option_cases(kernel which, int n, float alpha, int incx, int incy) {
  return {{which, "U", n, alpha, incx, incy, n + 2}, {which, "L", n, alpha, incx, incy, n + 2}};
}

// sspr stores exactly what ssyr stores in the same triangle; likewise sspr2
// and ssyr2.
TEST(SymmetricRankUpdates, PackedFormsMatchFullStorage) {
  // Extended-precision intermediates may be rounded at different points in two kernels, so equal
  // bits could not be demanded.
  if (!rounds_to_single()) {
    GTEST_SKIP() << "x87 arithmetic: bit-for-bit comparison does not apply";
  }
  const kernel_set library = linked_kernel_set();
  test_random random(43);
  for (kernel full : {kernel::ssyr, kernel::ssyr2}) {
    const kernel packed_kernel = full == kernel::ssyr ? kernel::sspr : kernel::sspr2;
    for (int n : {1, 4, 19}) {
      for (int inc : {1, -1, 2}) {
        // ALPHA is nonzero because a zero would return early and compare two unchanged matrices.
        // It is drawn once, so both triangles share it. The increments have opposite signs, so for
        // rank two x and y are walked in different directions.
        for (const update_case& c : option_cases(full, n, random.nonzero_value(), inc, -inc)) {
          SCOPED_TRACE(describe(c));
          update_case as_packed = c;
          as_packed.which = packed_kernel;
          const square_matrix m = random_matrix(random, n, 1.0f, false);
          std::vector<float> x = spread(random.values(n), c.incx, 0.0f);
          std::vector<float> y = spread(random.values(n), c.incy, 0.0f);
          std::vector<float> a_full = matrix_array(c, m, 0.0f);
          std::vector<float> a_packed = matrix_array(as_packed, m, 0.0f);

          call(library, c, x.data(), y.data(), a_full.data());
          call(library, as_packed, x.data(), y.data(), a_packed.data());

          // Copies out the n by n part without the padding rows, so that packed_form can pack the
          // named triangle for comparison with a_packed.
          square_matrix updated{n, std::vector<float>(static_cast<std::size_t>(n) * n)};
          for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
              updated.at(i, j) = a_full[static_cast<std::size_t>(j) * c.lda + i];
            }
          }
          EXPECT_TRUE(same_bits(packed_form(updated, upper(c)), a_packed));
        }
      }
    }
  }
}

// Invalid calls and the quick return for ALPHA = 0 change nothing, padding
// included, and read no array element: given memory that cannot be
// accessed, they return normally.
TEST(SymmetricRankUpdates, InvalidCallsAndZeroAlphaTouchNothing) {
  const kernel_set library = linked_kernel_set();
  test_random random(47);
  for (kernel which : all_kernels) {
    // LDA equals N, the smallest allowed value, so the LDA case below needs to lower it by only
    // one.
    const update_case valid{which, "L", 4, 1.5f, 1, 1, 4};
    std::vector<std::pair<const char*, update_case>> calls;
    // Each case starts from a fresh copy of valid and changes one argument, so that argument alone
    // must stop the update.
    const auto with = [&](const char* why, auto change) {
      update_case c = valid;
      change(c);
      calls.emplace_back(why, c);
    };
    with("UPLO lower case", [](update_case& c) { c.uplo = "l"; });
    with("UPLO other", [](update_case& c) { c.uplo = "/"; });
    with("UPLO escape alone", [](update_case& c) { c.uplo = ">"; });
    with("N zero", [](update_case& c) { c.n = 0; });
    with("N negative", [](update_case& c) { c.n = -3; });
    with("ALPHA zero", [](update_case& c) { c.alpha = 0.0f; });
    // Minus zero compares equal to zero but has different bits, so a test on the bit pattern would
    // miss it.
    with("ALPHA minus zero", [](update_case& c) { c.alpha = -0.0f; });
    // Packed kernels take no LDA: for them this would be a valid call that updates the matrix.
    if (!packed(which)) {
      with("LDA below N", [](update_case& c) { c.lda = 3; });
    }
    for (const auto& [why, c] : calls) {
      SCOPED_TRACE(describe(c) + ": " + why);
      const update_data d0{random.values(4), random.values(4), random.values(16)};
      update_data d = d0;
      float* nowhere = inaccessible_floats();

      call(library, c, d);
      // The first call reveals writes through the comparisons below; this one also reveals reads,
      // since any access would fault.
      call(library, c, nowhere, nowhere, nowhere);

      EXPECT_TRUE(same_bits(d.a, d0.a));
      EXPECT_TRUE(same_bits(d.x, d0.x));
      EXPECT_TRUE(same_bits(d.y, d0.y));
    }
  }
}

// The triangle that UPLO does not name, and the padding below row n, are
// neither read nor written: NaN stored there stays and spreads nowhere.
TEST(SymmetricRankUpdates, OtherTriangleIsNeverTouched) {
  const kernel_set library = linked_kernel_set();
  test_random random(53);
  // Packed storage has neither another triangle nor padding, so only the full kernels are tested.
  for (kernel which : {kernel::ssyr, kernel::ssyr2}) {
    for (int inc : {1, -2}) {
      for (const update_case& c : option_cases(which, 9, 0.75f, inc, inc)) {
        SCOPED_TRACE(describe(c));
        update_data d = random_data(random, c, quiet_nan());
        const std::vector<float> a0 = d.a;

        call(library, c, d);

        for (int j = 0; j < c.n; ++j) {
          // Runs to LDA rather than N to cover the padding. With n = 9, LDA = 11 and j = 2, the
          // named rows are 0 to 2 for upper and 2 to 8 for lower; rows 9 and 10 are padding.
          for (int i = 0; i < c.lda; ++i) {
            const std::size_t p = static_cast<std::size_t>(j) * c.lda + i;
            const bool named = i < c.n && (upper(c) ? i <= j : i >= j);
            if (named) {
              EXPECT_FALSE(std::isnan(d.a[p])) << "(" << i << ", " << j << ")";
            } else {
              // Compares bits because NaN never equals itself as a float.
              EXPECT_EQ(bits_of(d.a[p]), bits_of(a0[p])) << "(" << i << ", " << j << ")";
            }
          }
        }
      }
    }
  }
}

// A column is skipped when its x(j) is zero (rank one), or when both x(j)
// and y(j) are zero (rank two); a rank-two column with x(j) = 0 but
// y(j) != 0 is updated. Elsewhere x and y hold NaN, so an update shows.
TEST(SymmetricRankUpdates, ZeroElementsSkipTheirColumn) {
  const kernel_set library = linked_kernel_set();
  const int n = 5;
  // An interior column has off-diagonal rows in both triangles. They are needed: x(j) is 0, so the
  // diagonal would stay 2 even if the column were updated, while NaN in the other rows gives NaN.
  const int j = 2;
  for (kernel which : all_kernels) {
    for (bool y_zero : {true, false}) {
      // Rank-one kernels do not use y, so a second pass would repeat the first.
      if (!rank2(which) && !y_zero) {
        continue;
      }
      for (const update_case& c : option_cases(which, n, 1.0f, 1, 1)) {
        SCOPED_TRACE(describe(c) + (y_zero ? ", y(j) = 0" : ", y(j) = 1"));
        std::vector<float> x(n, quiet_nan());
        std::vector<float> y(n, quiet_nan());
        x[j] = 0.0f;
        y[j] = y_zero ? 0.0f : 1.0f;
        square_matrix m{n, std::vector<float>(n * n, 2.0f)};
        std::vector<float> a = matrix_array(c, m, 2.0f);

        call(library, c, x.data(), y.data(), a.data());

        // Column j of the named triangle: packed, it starts after the
        // columns before it.
        const int first_row = upper(c) ? 0 : j;
        const int last_row = upper(c) ? j : n - 1;
        std::size_t start = static_cast<std::size_t>(j) * c.lda;
        if (packed(c.which)) {
          // The lower offset is reduced by j because i starts at j. For n = 5 and j = 2, upper
          // starts at 3 and covers 3 to 5; lower has 5 + 4 = 9 elements before the column, so
          // start is 7 and rows 2 to 4 land on 9 to 11.
          start = upper(c) ? j * (j + 1) / 2 : j * (2 * n - j + 1) / 2 - j;
        }
        bool changed = false;
        for (int i = first_row; i <= last_row; ++i) {
          changed = changed || bits_of(a[start + i]) != bits_of(2.0f);
        }
        EXPECT_EQ(changed, rank2(which) && !y_zero);
      }
    }
  }
}

// Each updated element in double precision: ssyr a + x(i)·(alpha·x(j)), three
// roundings; ssyr2 (a + x(i)·(alpha·y(j))) + y(i)·(alpha·x(j)), six.
TEST(SymmetricRankUpdates, AgreeWithDoublePrecisionWithinRoundingBounds) {
  const kernel_set library = linked_kernel_set();
  test_random random(59);
  for (kernel which : all_kernels) {
    for (int inc : {1, -1, 3}) {
      for (const update_case& c : option_cases(which, 45, -1.25f, inc, -inc)) {
        SCOPED_TRACE(describe(c));
        const update_data d0 = random_data(random, c, quiet_nan());
        update_data d = d0;

        call(library, c, d);

        // Taken from d0, the inputs before the call, and put in logical order so that x[i] is x(i)
        // for negative increments too.
        const std::vector<float> x = gather(d0.x, c.n, c.incx);
        const std::vector<float> y = gather(d0.y, c.n, c.incy);
        // Packed elements are visited in storage order, so p just counts up; for full storage it
        // is recomputed for each element.
        std::size_t p = 0;
        for (int jj = 0; jj < c.n; ++jj) {
          for (int i = upper(c) ? 0 : jj; i <= (upper(c) ? jj : c.n - 1); ++i) {
            if (!packed(c.which)) {
              p = static_cast<std::size_t>(jj) * c.lda + i;
            }
            const double alpha = c.alpha;
            // alpha is a double, so the products are formed in double. They are exact: -1.25 needs
            // 3 bits and each factor at most 24, together within the 53 available.
            const double term1 = rank2(which) ? alpha * x[i] * y[jj] : alpha * x[i] * x[jj];
            const double term2 = rank2(which) ? alpha * y[i] * x[jj] : 0.0;
            const double exact = d0.a[p] + term1 + term2;
            const double roundings = rank2(which) ? 6 : 3;
            // 2^-24 is the largest relative error of one single-precision rounding. It scales the
            // sum of magnitudes, not the result, because terms may cancel: a = 0.5 and term1 =
            // -0.25 allow 3 · 2^-24 · 0.75, about 1.3e-7.
            const double bound = roundings * std::ldexp(1.0, -24) *
                                 (std::fabs(d0.a[p]) + std::fabs(term1) + std::fabs(term2));
            // A NaN picked up from the fill also fails here, since no comparison with NaN holds.
            ASSERT_LE(std::fabs(d.a[p] - exact), bound) << "(" << i << ", " << jj << ")";
            ++p;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrun::level2::test
