// sgemv and sgbmv: invalid calls without effect, the beta pass and zero skips,
// option handling, band storage against full storage, and accuracy against a
// double-precision product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <kestrun/level2.h>
#include "level2/test/matrix_forms.hpp"
#include "level2/test/no_effect_cases.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

// One call of sgemv or sgbmv on caller-owned arrays (sgemv when kl < 0).
struct general_call {
  // The cases below fill these members by position, so their order (trans, m, n, kl, ku, lda,
  // alpha, beta, incx, incy) must stay. Entries that stop at beta get increments of 1.
  std::string trans = "N";
  int m = 0, n = 0, kl = -1, ku = -1, lda = 0;
  float alpha = 1.0f, beta = 0.0f;
  int incx = 1, incy = 1;

  // Scalars go by address, as Fortran passes them; the length of trans goes last and by value. It
  // can be set apart from the string, so a test can pass a length that does not match.
  void run(const float* a, const float* x, float* y, fortran_length trans_len = 1) const {
    // Both band widths must be negative to select sgemv. One negative width still reaches sgbmv,
    // which is how the cases "sgbmv kl < 0" (-1, 1) and "sgbmv ku < 0" (1, -1) test its argument
    // checks.
    if (kl < 0 && ku < 0) {
      kestrun_sgemv_(trans.c_str(), &m, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy, trans_len);
    } else {
      kestrun_sgbmv_(trans.c_str(), &m, &n, &kl, &ku, &alpha, a, &lda, x, &incx, &beta, y, &incy,
                     trans_len);
    }
  }
};

struct no_effect_case {
  const char* what;
  general_call call;
};

// Calls that must leave every array as it was: invalid arguments, and the
// quick return (alpha = 0, beta = 1).
const no_effect_case no_effect_cases[] = {
    {"sgemv lower-case n", {"n", 3, 2, -1, -1, 3, 1.0f, 0.0f}},
    {"sgemv slash", {"/", 3, 2, -1, -1, 3, 1.0f, 0.0f}},
    {"sgemv escape alone", {">", 3, 2, -1, -1, 3, 1.0f, 0.0f}},
    {"sgemv m = 0, beta = 0", {"N", 0, 2, -1, -1, 1, 1.0f, 0.0f}},
    {"sgemv n = 0, beta = 0", {"T", 3, 0, -1, -1, 3, 1.0f, 0.0f}},
    {"sgemv m < 0", {"N", -1, 2, -1, -1, 3, 1.0f, 0.0f}},
    {"sgemv n < 0", {"N", 3, -4, -1, -1, 3, 1.0f, 0.0f}},
    {"sgemv lda = m - 1", {"N", 3, 2, -1, -1, 2, 1.0f, 0.0f}},
    {"sgemv alpha 0 beta 1", {"N", 3, 2, -1, -1, 3, 0.0f, 1.0f}},
    {"sgemv alpha 0 beta 1, invalid lda", {"N", 3, 2, -1, -1, 1, 0.0f, 1.0f}},
    {"sgemv alpha -0 beta 1", {"T", 3, 2, -1, -1, 3, -0.0f, 1.0f}},
    {"sgbmv lower-case t", {"t", 3, 2, 1, 0, 2, 1.0f, 0.0f}},
    {"sgbmv m = 0", {"N", 0, 2, 1, 0, 2, 1.0f, 0.0f}},
    {"sgbmv n = 0", {"N", 3, 0, 1, 0, 2, 1.0f, 0.0f}},
    {"sgbmv kl < 0", {"N", 3, 2, -1, 1, 3, 1.0f, 0.0f}},
    {"sgbmv ku < 0", {"N", 3, 2, 1, -1, 3, 1.0f, 0.0f}},
    {"sgbmv lda = kl + ku", {"N", 3, 2, 1, 1, 2, 1.0f, 0.0f}},
    {"sgbmv alpha 0 beta 1", {"C", 3, 2, 1, 1, 3, 0.0f, 1.0f}},
};

TEST(GeneralMv, CallsWithoutEffectLeaveEveryArrayUntouched) {
  expect_arrays_untouched(no_effect_cases, 0);
}

// The same table serves here, so its valid calls (m = 0, n = 0, and alpha = 0 with beta = 1) are
// held to the same rule as the invalid ones.
TEST(GeneralMv, InvalidCallsReadNoArray) { expect_no_array_read(no_effect_cases); }

// With beta = 0 the old y must be overwritten, not multiplied, because 0 * NaN and 0 * infinity
// are both NaN. A second run that starts from zeros supplies the expected bits: (-7, -8, -9) for
// "N" and (9, 18) for "T".
TEST(GeneralMv, BetaZeroClearsNaNAndInfinity) {
  const float a[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};  // 3 x 2
  const float x[] = {0.5f, -1.0f, 2.0f};
  for (const char* trans : {"N", "T"}) {
    SCOPED_TRACE(trans);
    const int leny = trans[0] == 'N' ? 3 : 2;
    const general_call call{trans, 3, 2, -1, -1, 3, 2.0f, 0.0f};
    // y has three elements for both options. For "T" the result has two, so the third keeps its
    // NaN and shows whether the call wrote past the end.
    std::vector<float> y(3, quiet_nan());
    y[1] = INFINITY;
    std::vector<float> y_zero(3, 0.0f);

    call.run(a, x, y.data());
    call.run(a, x, y_zero.data());

    for (int i = 0; i < leny; ++i) {
      EXPECT_FALSE(std::isnan(y[i]) || std::isinf(y[i])) << "y(" << i + 1 << ")";
    }
    EXPECT_TRUE(same_bits(std::span(y).first(leny), std::span(y_zero).first(leny)));
    if (leny == 2) {
      EXPECT_TRUE(std::isnan(y[2])) << "y beyond its length is left alone";
    }
  }
}

TEST(GeneralMv, AlphaZeroScalesYAndReadsNeitherAnorX) {
  struct scaling_case {
    float beta;
    float y_in;
    float expected;
  };
  // The case (0, -3) expects +0. Multiplying would give -0, which the comparison of bits below
  // tells apart, so zero has to be stored outright.
  const scaling_case cases[] = {
      {0.0f, quiet_nan(), 0.0f}, {0.0f, -3.0f, 0.0f}, {2.0f, -3.0f, -6.0f}, {-0.5f, 4.0f, -2.0f}};
  for (const scaling_case& s : cases) {
    for (int banded = 0; banded < 2; ++banded) {
      SCOPED_TRACE("beta " + std::to_string(s.beta) + (banded ? " sgbmv" : " sgemv"));
      // lda = 4 suits both kernels: sgemv needs at least m = 4, sgbmv at least kl + ku + 1 = 3.
      // With incy = -2 the four elements of y lie at indices 0, 2, 4 and 6.
      general_call call{"N", 4, 3, banded ? 1 : -1, banded ? 1 : -1, 4, 0.0f, s.beta, 1, -2};
      std::vector<float> y(8, s.y_in);
      y[1] = 7.0f;  // between elements: never touched with incy = -2

      // A and x are null, so a kernel that read either one despite alpha = 0 would most likely
      // crash here instead of passing unnoticed.
      call.run(nullptr, nullptr, y.data());

      for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(bits_of(y[vector_position(4, -2, i - 1)]), bits_of(s.expected))
            << "y(" << i << ")";
      }
      EXPECT_EQ(bits_of(y[1]), bits_of(7.0f));
    }
  }
}

TEST(GeneralMv, ZeroElementOfXSkipsItsColumnOnlyInColumnForm) {
  // Column 2 holds NaN and x(2) = 0.
  const float nan = quiet_nan();
  const float a[] = {1.0f, 2.0f, nan, nan, 3.0f, 4.0f};  // 2 x 3, lda 2
  const float x_n[] = {1.0f, 0.0f, 2.0f};
  const float x_t[] = {1.0f, 0.0f};
  float y_n[] = {0.0f, 0.0f};
  float y_t[] = {0.0f, 0.0f, 0.0f};

  // Columns 1 and 3 give 1*1 + 2*3 = 7 and 1*2 + 2*4 = 10. If column 2 were not skipped, its 0 *
  // NaN would turn both sums into NaN.
  general_call{"N", 2, 3, -1, -1, 2, 1.0f, 0.0f}.run(a, x_n, y_n);
  general_call{"T", 2, 3, -1, -1, 2, 1.0f, 0.0f}.run(a, x_t, y_t);

  EXPECT_FLOAT_EQ(y_n[0], 7.0f);
  EXPECT_FLOAT_EQ(y_n[1], 10.0f);
  // y(2) is the dot product of column 2 with x, and its first term is already 1 * NaN.
  EXPECT_TRUE(std::isnan(y_t[1]));  // the dot-product form skips nothing
}

TEST(GeneralMv, OptionSpellingsAndHiddenLengths) {
  test_random random(2);
  const std::vector<float> a = random.values(7 * 5);
  // Seven elements are enough for x and y under either option, since op(A) is 7 x 5 or 5 x 7. The
  // same 35 values of a serve as the band array too: kl + ku + 1 = 6 fits in lda = 7.
  const std::vector<float> x = random.values(7);
  const std::vector<float> y0 = random.values(7);
  struct spelling {
    const char* option;
    fortran_length length;
    const char* same_as;
  };
  // The last four rows pair a one-letter option with a length of 0, of all bits set, or of 64. The
  // result must still match length 1, so the kernel may neither reject such a length nor depend on
  // it.
  const spelling spellings[] = {{"C", 1, "T"}, {">N", 2, "N"}, {">T", 2, "T"},
                                {"N", 0, "N"}, {"T", 0, "T"},  {"N", ~fortran_length{0}, "N"},
                                {"T", 64, "T"}};
  for (const spelling& s : spellings) {
    for (int banded = 0; banded < 2; ++banded) {
      SCOPED_TRACE(std::string(s.option) + " length " + std::to_string(s.length) +
                   (banded ? " sgbmv" : " sgemv"));
      general_call call{s.option, 7, 5, banded ? 2 : -1, banded ? 3 : -1, 7, 1.5f, -0.5f, 1, 1};
      general_call reference = call;
      reference.trans = s.same_as;
      std::vector<float> y = y0;
      std::vector<float> y_reference = y0;

      call.run(a.data(), x.data(), y.data(), s.length);
      reference.run(a.data(), x.data(), y_reference.data());

      // All seven elements are compared, so for the transposed options the two beyond the result's
      // five are covered as well.
      EXPECT_TRUE(same_bits(y, y_reference));
    }
  }
}

// y := alpha*op(A)*x + beta*y in double precision over logical elements, with
// the bound c*u*(|alpha|*|op(A)||x| + |beta||y|) on the single result.
struct reference_result {
  std::vector<double> value;
  std::vector<double> bound;
};

// `full` is dense, column by column with m rows each, and x and y are in logical order without
// increments. Elements outside the band of kl and ku are left out, so passing kl = m and ku = n
// keeps the whole matrix.
reference_result reference_product(bool transpose, int m, int n, int kl, int ku,
                                   const std::vector<float>& full, double alpha,
                                   const std::vector<float>& x, double beta,
                                   const std::vector<float>& y) {
  const int leny = transpose ? n : m;
  const int lenx = transpose ? m : n;
  reference_result r{std::vector<double>(leny), std::vector<double>(leny)};
  // 2^-24 is half the spacing of floats just above 1, the largest relative error of one operation
  // rounded to nearest in single precision.
  const double unit_roundoff = std::ldexp(1.0, -24);
  for (int out = 0; out < leny; ++out) {
    double sum = 0.0;
    double magnitude = 0.0;
    for (int in = 0; in < lenx; ++in) {
      const int i = transpose ? in : out;
      const int j = transpose ? out : in;
      if (i - j > kl || j - i > ku) {
        continue;
      }
      // The product of two floats has at most 48 significant bits and fits a double exactly, so
      // the reference rounds only in its sums and in the scaling, far below the bound.
      const double term = static_cast<double>(full[static_cast<std::size_t>(j) * m + i]) * x[in];
      sum += term;
      // Absolute values are summed because terms that cancel leave a small result but keep their
      // rounding errors; a bound taken from `sum` would be too tight.
      magnitude += std::abs(term);
    }
    r.value[out] = alpha * sum + beta * y[out];
    // The factor grows with the number of terms: for lenx = 33 it is 37 * 2^-24, about 2.2e-6 of
    // the magnitude. The added 1e-37 keeps the bound above zero when every term is zero.
    r.bound[out] = (lenx + 4) * unit_roundoff *
                       (std::abs(alpha) * magnitude + std::abs(beta) * std::abs(y[out])) +
                   1e-37;
  }
  return r;
}

TEST(GeneralMv, AgreesWithDoublePrecisionWithinSingleRounding) {
  struct shape {
    int m, n, kl, ku;  // kl < 0: sgemv
  };
  const shape shapes[] = {{1, 1, -1, -1},  {5, 3, -1, -1}, {40, 33, -1, -1}, {17, 50, -1, -1},
                          {1, 1, 0, 0},    {6, 4, 0, 0},   {40, 33, 3, 7},   {33, 40, 9, 2},
                          {12, 9, 20, 30}, {8, 30, 1, 25}};
  test_random random(3);
  for (const shape s : shapes) {
    for (const char* trans : {"N", "T", "C"}) {
      for (int incx : {1, -1, 2, -2}) {
        for (int incy : {1, -1, 3}) {
          SCOPED_TRACE(std::string("trans ") + trans + " m " + std::to_string(s.m) + " n " +
                       std::to_string(s.n) + " kl " + std::to_string(s.kl) + " ku " +
                       std::to_string(s.ku) + " incx " + std::to_string(incx) + " incy " +
                       std::to_string(incy));
          const bool transpose = trans[0] != 'N';
          const bool banded = s.kl >= 0;
          const int lenx = transpose ? s.m : s.n;
          const int leny = transpose ? s.n : s.m;
          // The matrix, dense; outside the band it is zero for the reference
          // and NaN in the band array's unused corners.
          std::vector<float> full = random.values(static_cast<std::size_t>(s.m) * s.n);
          // Each lda is one more than the least allowed (kl + ku + 1, or m), so every column ends
          // in a padding row that stays NaN. A kernel that took padding into a sum would fail the
          // comparison below.
          const int lda = banded ? s.kl + s.ku + 2 : s.m + 1;
          std::vector<float> a(static_cast<std::size_t>(lda) * s.n, quiet_nan());
          for (int j = 0; j < s.n; ++j) {
            for (int i = 0; i < s.m; ++i) {
              if (!banded) {
                a[static_cast<std::size_t>(j) * lda + i] =
                    full[static_cast<std::size_t>(j) * s.m + i];
              } else if (i - j <= s.kl && j - i <= s.ku) {
                // Band storage puts the diagonal in row ku of each column. With kl = 3 and ku = 7,
                // element (j + 3, j) goes to row 10 and (j - 7, j) to row 0; row 11 of lda = 12 is
                // padding.
                a[static_cast<std::size_t>(j) * lda + s.ku + i - j] =
                    full[static_cast<std::size_t>(j) * s.m + i];
              }
            }
          }
          const std::vector<float> x_logical = random.values(lenx);
          const std::vector<float> y_logical = random.values(leny);
          const std::vector<float> x = strided(x_logical, incx, random);
          std::vector<float> y = strided(y_logical, incy, random);
          const std::vector<float> y_before = y;
          // Neither scalar can be zero, so each call has to compute the product and scale the old
          // y.
          const float alpha = 1.5f * random.nonzero_value();
          const float beta = random.nonzero_value();
          // For sgemv the band limits are m and n. Since i - j is at most m - 1 and j - i at most
          // n - 1, no element is left out.
          const reference_result expected =
              reference_product(transpose, s.m, s.n, banded ? s.kl : s.m, banded ? s.ku : s.n, full,
                                alpha, x_logical, beta, y_logical);

          general_call{trans, s.m, s.n, s.kl, s.ku, lda, alpha, beta, incx, incy}.run(
              a.data(), x.data(), y.data());

          for (int i = 1; i <= leny; ++i) {
            const std::size_t p = vector_position(leny, incy, i - 1);
            EXPECT_NEAR(y[p], expected.value[i - 1], expected.bound[i - 1]) << "y(" << i << ")";
          }
          // The check above covers just the elements of y, so this one compares the rest of the
          // array with the copy taken before the call.
          EXPECT_EQ(changed_outside_vector(y_before, y, leny, incy), std::vector<std::size_t>{})
              << "gaps or padding of y";
        }
      }
    }
  }
}

TEST(GeneralMv, BandHoldingTheWholeMatrixEqualsFullStorageBitForBit) {
  // Equal bits can be expected only if each float operation is rounded to float. With wider
  // intermediates the two kernels could round at different points and differ in the last bits.
  if (FLT_EVAL_METHOD != 0) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  test_random random(4);
  for (const char* trans : {"N", "T"}) {
    for (const int m : {1, 7, 30}) {
      for (const int n : {1, 9, 26}) {
        for (const int incx : {1, -2}) {
          for (const int incy : {1, 2}) {
            SCOPED_TRACE(std::string("trans ") + trans + " m " + std::to_string(m) + " n " +
                         std::to_string(n) + " incx " + std::to_string(incx) + " incy " +
                         std::to_string(incy));
            const bool transpose = trans[0] == 'T';
            // m = 7 gives kl = 7, one diagonal more than the matrix has, and m = 30 gives exactly
            // 29. Both a band that just fits and one that reaches past the matrix are tried.
            const int kl = m - 1 + (m % 2);  // at least m-1; wider for odd m
            const int ku = n - 1;
            const int band_lda = kl + ku + 1;
            const std::vector<float> full = random.values(static_cast<std::size_t>(m) * n);
            std::vector<float> band(static_cast<std::size_t>(band_lda) * n, quiet_nan());
            for (int j = 0; j < n; ++j) {
              for (int i = 0; i < m; ++i) {
                // With m = 7 and n = 9, ku is 8 and the lda 16: column 0 fills rows 8 to 14 and
                // column 8 rows 0 to 6. The remaining rows stay NaN and must not enter a sum.
                band[static_cast<std::size_t>(j) * band_lda + ku + i - j] =
                    full[static_cast<std::size_t>(j) * m + i];
              }
            }
            // The sizes allow for a step of 2 in either direction: 9 elements need 1 + 8 * 2 = 17
            // floats. A step of 1 uses the first 9.
            const std::vector<float> x =
                random.values(1 + static_cast<std::size_t>((transpose ? m : n) - 1) * 2);
            std::vector<float> y_full =
                random.values(1 + static_cast<std::size_t>((transpose ? n : m) - 1) * 2);
            // Both calls need the same starting y, as beta is not zero and the old values enter
            // the result.
            std::vector<float> y_band = y_full;
            const float alpha = random.nonzero_value();
            const float beta = random.nonzero_value();

            general_call{trans, m, n, -1, -1, m, alpha, beta, incx, incy}.run(full.data(), x.data(),
                                                                              y_full.data());
            general_call{trans, m, n, kl, ku, band_lda, alpha, beta, incx, incy}.run(
                band.data(), x.data(), y_band.data());

            // The whole arrays are compared, so with incy = 2 the gaps between elements must agree
            // too.
            EXPECT_TRUE(same_bits(y_full, y_band));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrun::level2::test
