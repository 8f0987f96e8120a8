// ssymv, ssbmv and sspmv: invalid calls without effect, the unreferenced
// triangle never read, no zero skip, the three storage forms against each
// other bit for bit, and accuracy against a double-precision product.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <kestrun/level2.h>
#include <kestrun/level2_storage_forms.h>
#include "level2/test/matrix_forms.hpp"
#include "level2/test/no_effect_cases.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

// The parts written one after the other, for SCOPED_TRACE.
template <typename... Parts>
std::string text(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

using storage = level2::storage_form;

const char* name_of(storage s) {
  return s == storage::full ? "ssymv" : s == storage::band ? "ssbmv" : "sspmv";
}

// One call of ssymv, ssbmv or sspmv on caller-owned arrays.
struct symmetric_call {
  // The order of the fields matters: the tables and tests below fill them by position, and what
  // they omit keeps its default. {storage::packed, "/", 3} therefore runs with k = 0, lda = 0,
  // alpha = 1, beta = 0 and unit increments.
  storage form = storage::full;
  const char* uplo = "U";
  int n = 0, k = 0, lda = 0;
  float alpha = 1.0f, beta = 0.0f;
  int incx = 1, incy = 1;

  // Only ssbmv receives k, and sspmv receives no lda, so those fields may hold anything for the
  // other forms. uplo_len is the hidden character length passed after the visible arguments; the
  // default of 1 fits the one-letter options.
  void run(const float* a, const float* x, float* y, fortran_length uplo_len = 1) const {
    switch (form) {
      case storage::full:
        kestrun_ssymv_(uplo, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy, uplo_len);
        break;
      case storage::band:
        kestrun_ssbmv_(uplo, &n, &k, &alpha, a, &lda, x, &incx, &beta, y, &incy, uplo_len);
        break;
      case storage::packed:
        kestrun_sspmv_(uplo, &n, &alpha, a, x, &incx, &beta, y, &incy, uplo_len);
        break;
    }
  }
};

// A symmetric matrix of order n with k off-diagonals (zero outside), dense,
// and its stored forms. Array elements that hold no element of the named
// triangle (the other triangle, the band array's unused corner, padding)
// are NaN, so that reading one shows in the result.
struct symmetric_matrix {
  int n, k;
  std::vector<float> dense;  // column-major n x n

  float at(int i, int j) const { return dense[static_cast<std::size_t>(j) * n + i]; }

  // Draws the lower triangle column by column and mirrors each value, so dense is exactly
  // symmetric and either triangle describes the same matrix. With n = 3 and k = 1, element (2, 0)
  // and its mirror keep their initial zero.
  static symmetric_matrix random(int n, int k, test_random& random) {
    symmetric_matrix s{n, k, std::vector<float>(static_cast<std::size_t>(n) * n, 0.0f)};
    for (int j = 0; j < n; ++j) {
      for (int i = j; i < n && i - j <= k; ++i) {
        const float v = random.value();
        s.dense[static_cast<std::size_t>(j) * n + i] = v;
        s.dense[static_cast<std::size_t>(i) * n + j] = v;
      }
    }
    return s;
  }

  bool in_triangle(bool upper, int i, int j) const {
    return upper ? (i <= j && j - i <= k) : (i >= j && i - j <= k);
  }

  std::vector<float> full(bool upper, int lda) const {
    std::vector<float> a(static_cast<std::size_t>(lda) * n, quiet_nan());
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        // Tests the triangle alone, not the band: elements beyond k are zeros that belong to the
        // matrix and must be stored as such, since ssymv knows no k. Only the other triangle and
        // the padding rows stay NaN.
        if (upper ? i <= j : i >= j) {
          a[static_cast<std::size_t>(j) * lda + i] = at(i, j);
        }
      }
    }
    return a;
  }

  // Needs lda of at least k + 1, the number of rows the band takes up.
  std::vector<float> band(bool upper, int lda) const {
    std::vector<float> a(static_cast<std::size_t>(lda) * n, quiet_nan());
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        if (in_triangle(upper, i, j)) {
          // The diagonal lands in row k for the upper form and in row 0 for the lower. With k = 2,
          // upper element (1, 3) goes to row 2 + 1 - 3 = 0, and lower element (3, 1) to row 2.
          const int row = upper ? k + i - j : i - j;
          a[static_cast<std::size_t>(j) * lda + row] = at(i, j);
        }
      }
    }
    return a;
  }

  std::vector<float> packed(bool upper) const {
    std::vector<float> ap;
    for (int j = 0; j < n; ++j) {
      // Columns follow each other without gaps. For n = 3 the upper order is (0,0), (0,1), (1,1),
      // (0,2), (1,2), (2,2), and the lower order is (0,0), (1,0), (2,0), (1,1), (2,1), (2,2).
      for (int i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) {
        ap.push_back(at(i, j));
      }
    }
    ap.push_back(quiet_nan());  // padding
    return ap;
  }

  // The array and call for one storage form.
  std::vector<float> stored(storage form, bool upper, symmetric_call& call) const {
    // Sets only the fields that describe the matrix. The scalars and increments stay as the caller
    // has them, so they can be set before or after this call.
    call.form = form;
    call.uplo = upper ? "U" : "L";
    call.n = n;
    switch (form) {
      case storage::full:
        // One row more than the matrix needs, so that every column ends in a NaN and a kernel that
        // runs past row n shows it.
        call.lda = n + 1;
        return full(upper, call.lda);
      case storage::band:
        call.k = k;
        // The band fills k + 1 rows; the last row of each column is NaN padding.
        call.lda = k + 2;
        return band(upper, call.lda);
      case storage::packed:
        return packed(upper);
    }
    return {};
  }
};

struct no_effect_case {
  const char* what;
  symmetric_call call;
};

// Entries without scalars run with alpha = 1 and beta = 0, so a kernel that failed to reject a bad
// option at n = 3 would overwrite y. The entries with k >= n have lda = k + 1, which leaves k as
// the only bad argument. The calls with alpha = 0, beta = 1 and positive n are valid, but ask for
// y := y.
const no_effect_case no_effect_cases[] = {
    {"ssymv lower-case u", {storage::full, "u", 3, 0, 3}},
    {"ssymv slash", {storage::full, "/", 3, 0, 3}},
    {"ssymv n = 0", {storage::full, "U", 0, 0, 1}},
    {"ssymv n < 0", {storage::full, "L", -2, 0, 1}},
    {"ssymv lda = n - 1", {storage::full, "U", 3, 0, 2}},
    {"ssymv alpha 0 beta 1", {storage::full, "U", 3, 0, 3, 0.0f, 1.0f}},
    {"ssymv alpha 0 beta 1, invalid n", {storage::full, "U", 0, 0, 3, 0.0f, 1.0f}},
    {"ssbmv slash", {storage::band, "/", 3, 1, 2}},
    {"ssbmv n = 0", {storage::band, "U", 0, 0, 1}},
    {"ssbmv k < 0", {storage::band, "U", 3, -1, 2}},
    {"ssbmv k = n", {storage::band, "L", 3, 3, 4}},
    {"ssbmv k > n", {storage::band, "U", 3, 5, 6}},
    {"ssbmv lda = k", {storage::band, "U", 3, 1, 1}},
    {"ssbmv alpha 0 beta 1", {storage::band, "L", 3, 1, 2, 0.0f, 1.0f}},
    {"sspmv slash", {storage::packed, "/", 3}},
    {"sspmv escape alone", {storage::packed, ">", 3}},
    {"sspmv n = 0", {storage::packed, "U", 0}},
    {"sspmv alpha 0 beta 1", {storage::packed, "L", 3, 0, 0, 0.0f, 1.0f}},
};

TEST(SymmetricMv, CallsWithoutEffectLeaveEveryArrayUntouched) {
  expect_arrays_untouched(no_effect_cases, 1);
}

TEST(SymmetricMv, InvalidCallsReadNoArray) { expect_no_array_read(no_effect_cases); }

TEST(SymmetricMv, AlphaZeroBetaZeroClearsYWithoutReadingAorX) {
  for (const storage form : {storage::full, storage::band, storage::packed}) {
    SCOPED_TRACE(name_of(form));
    // One set of numbers serves all three forms: lda = 3 is enough for the full array of order 3
    // and for a band with k = 1.
    const symmetric_call call{form, "L", 3, 1, 3, 0.0f, 0.0f, 1, -1};
    // With beta = 0 the kernel has to store zeros, not scale: 0·NaN and 0·-Inf are NaN, and 0·-2
    // is -0, whose bits the check below would reject.
    std::vector<float> y = {quiet_nan(), -INFINITY, -2.0f};

    // Null arrays turn any read of the matrix or of x into a crash.
    call.run(nullptr, nullptr, y.data());

    for (float v : y) {
      EXPECT_EQ(bits_of(v), bits_of(0.0f));
    }
  }
}

TEST(SymmetricMv, ZeroElementOfXDoesNotSkipItsColumn) {
  // Column 2 of the named triangle holds NaN off the diagonal; x(2) = 0. The
  // column's dot product still carries the NaN into y(2).
  const int n = 3;
  for (const storage form : {storage::full, storage::band, storage::packed}) {
    for (const bool upper : {true, false}) {
      SCOPED_TRACE(text(name_of(form), upper ? " U" : " L"));
      test_random random(5);
      symmetric_matrix s = symmetric_matrix::random(n, n - 1, random);
      // Column 2 has index 1 here. Its upper part is rows 0 and 1, its lower part rows 1 and 2.
      const int other = upper ? 0 : 2;  // the off-diagonal row of column 2 in the triangle
      // Both mirror elements are set, so dense stays symmetric whichever triangle is stored.
      s.dense[static_cast<std::size_t>(1) * n + other] = quiet_nan();
      s.dense[static_cast<std::size_t>(other) * n + 1] = quiet_nan();
      symmetric_call call;
      const std::vector<float> a = s.stored(form, upper, call);
      // The NaN lies in row 1 or 3, where x is 1, so it enters y(2) through the dot product. A
      // kernel that skipped column 2 because x(2) = 0 would leave y(2) finite.
      const float x[] = {1.0f, 0.0f, 1.0f};
      float y[] = {0.0f, 0.0f, 0.0f};

      call.run(a.data(), x, y);

      EXPECT_TRUE(std::isnan(y[1]));
    }
  }
}

// ssbmv "U", n = 2, k = 1, lda = 2, beta = 1, unit increments: x(2) is zero,
// and column 2 still adds its term to y(1), as the column loop does.
struct zero_column_case {
  const char* what;
  float alpha;
  float a12;
  float x[2];
  float y[2];
  float expected_y1;
};
const zero_column_case zero_column_cases[] = {
    // y(1) = -0 + (-1*+0)*a11 + (-1)*0 = -0, then + (-1*-0)*a12 = +0.
    {"signed zero", -1.0f, 1.0f, {0.0f, -0.0f}, {-0.0f, 0.0f}, 0.0f},
    // (1*+0)*Inf is NaN.
    {"infinity", 1.0f, INFINITY, {0.0f, 0.0f}, {0.0f, 0.0f}, quiet_nan()},
};

TEST(SymmetricMv, UpperBandColumnOfAZeroXElementStillAddsItsTerm) {
  for (const zero_column_case& c : zero_column_cases) {
    SCOPED_TRACE(c.what);
    const int n = 2;
    const int k = 1;
    const int lda = 2;
    const int inc = 1;
    const float beta = 1.0f;
    // Column 1: an element outside the band, then a11; column 2: a12, a22.
    const float a[] = {-1234.5f, 1.0f, c.a12, 1.0f};
    // A copy, because the kernel writes y and the table is const.
    float y[] = {c.y[0], c.y[1]};

    kestrun_ssbmv_("U", &n, &k, &c.alpha, a, &lda, c.x, &inc, &beta, y, &inc, 1);

    // A plain == could judge neither row: it holds between -0 and +0, and fails between two NaNs.
    EXPECT_EQ(compared_bits(y[0]), compared_bits(c.expected_y1));
  }
}

TEST(SymmetricMv, OptionSpellingsAndHiddenLengths) {
  test_random random(6);
  const symmetric_matrix s = symmetric_matrix::random(9, 3, random);
  const std::vector<float> x = random.values(9);
  const std::vector<float> y0 = random.values(9);
  struct spelling {
    const char* option;
    fortran_length length;
    const char* same_as;
  };
  // The length must not decide how much of the option is read: a one-letter option is accepted
  // with length 0 and with the largest length there is, which would run far past the literal.
  const spelling spellings[] = {{">U", 2, "U"}, {">L", 2, "L"},    {"U", 0, "U"},
                                {"L", 0, "L"},  {"UPPER", 5, "U"}, {"L", ~fortran_length{0}, "L"}};
  for (const storage form : {storage::full, storage::band, storage::packed}) {
    for (const spelling& sp : spellings) {
      SCOPED_TRACE(text(name_of(form), " ", sp.option, " length ", sp.length));
      symmetric_call reference;
      // Stores the triangle that same_as names and leaves the other one NaN where the form has
      // room for it, so a spelling taken for the wrong letter does not go unnoticed.
      const std::vector<float> a = s.stored(form, sp.same_as[0] == 'U', reference);
      reference.alpha = 0.75f;
      reference.beta = -2.0f;
      // Copied after the scalars are set, so the two calls differ only in the option's spelling
      // and length.
      symmetric_call call = reference;
      call.uplo = sp.option;
      std::vector<float> y = y0;
      std::vector<float> y_reference = y0;

      call.run(a.data(), x.data(), y.data(), sp.length);
      reference.run(a.data(), x.data(), y_reference.data());

      EXPECT_TRUE(same_bits(y, y_reference));
    }
  }
}

TEST(SymmetricMv, AgreesWithDoublePrecisionAndNeverReadsTheOtherTriangle) {
  struct shape {
    storage form;
    int n, k;
  };
  // The full and packed shapes have k = n - 1, which leaves no zeros in the random matrix; only
  // the band shapes vary k, from the diagonal alone up to the whole triangle.
  const shape shapes[] = {
      {storage::full, 1, 0},   {storage::full, 6, 5},   {storage::full, 41, 40},
      {storage::packed, 1, 0}, {storage::packed, 7, 6}, {storage::packed, 38, 37},
      {storage::band, 1, 0},   {storage::band, 10, 0},  {storage::band, 12, 3},
      {storage::band, 45, 9},  {storage::band, 30, 29}};
  test_random random(7);
  // Largest relative error of one single-precision operation rounded to nearest, 2^-24.
  const double unit_roundoff = std::ldexp(1.0, -24);
  for (const shape sh : shapes) {
    for (const bool upper : {true, false}) {
      for (const int incx : {1, -1, 2}) {
        for (const int incy : {1, -2}) {
          SCOPED_TRACE(text(name_of(sh.form), upper ? " U" : " L", " n ", sh.n, " k ", sh.k,
                            " incx ", incx, " incy ", incy));
          const symmetric_matrix s = symmetric_matrix::random(sh.n, sh.k, random);
          symmetric_call call;
          const std::vector<float> a = s.stored(sh.form, upper, call);
          call.alpha = 2.0f * random.nonzero_value();
          call.beta = random.nonzero_value();
          call.incx = incx;
          call.incy = incy;
          // The logical vectors hold element i at index i whatever the increment, so the
          // double-precision product below needs no stride arithmetic.
          const std::vector<float> x_logical = random.values(sh.n);
          const std::vector<float> y_logical = random.values(sh.n);
          const std::vector<float> x = strided(x_logical, incx, random);
          std::vector<float> y = strided(y_logical, incy, random);
          // Kept so that the gaps between the elements of y can be compared after the call.
          const std::vector<float> y_before = y;

          call.run(a.data(), x.data(), y.data());

          for (int i = 0; i < sh.n; ++i) {
            double sum = 0.0;
            // Sums absolute values, because the error grows with the size of the terms and not
            // with their sum: terms 1 and -1 cancel to 0, yet their rounding errors remain.
            double magnitude = 0.0;
            for (int j = 0; j < sh.n; ++j) {
              const double term = static_cast<double>(s.at(i, j)) * x_logical[j];
              sum += term;
              magnitude += std::abs(term);
            }
            const double expected =
                call.alpha * sum + static_cast<double>(call.beta) * y_logical[i];
            // Allows n + 4 roundings on the size of the terms; for n = 41 that is 45·2^-24, about
            // 2.7e-6 of it. The added 1e-37 keeps the bound above zero when the terms vanish or
            // are too small for relative error to hold. A NaN picked up from the unnamed triangle
            // fails the comparison whatever the bound.
            const double bound =
                (sh.n + 4) * unit_roundoff *
                    (std::abs(call.alpha) * magnitude + std::abs(call.beta * y_logical[i])) +
                1e-37;
            const std::size_t p = vector_position(sh.n, incy, i);
            EXPECT_NEAR(y[p], expected, bound) << "y(" << i + 1 << ")";
          }
          EXPECT_EQ(changed_outside_vector(y_before, y, sh.n, incy), std::vector<std::size_t>{})
              << "gaps or padding of y";
        }
      }
    }
  }
}

TEST(SymmetricMv, StorageFormsOfOneTriangleGiveTheSameBits) {
  // A non-zero value means that intermediate results may carry more than float precision, so the
  // same formula can round differently in two kernels and equal bits cannot be expected.
  if (FLT_EVAL_METHOD != 0) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  test_random random(8);
  for (const int n : {1, 5, 17, 40}) {
    for (const bool upper : {true, false}) {
      for (const int incx : {1, -1, 2}) {
        for (const int incy : {1, 2}) {
          SCOPED_TRACE(text(upper ? "U" : "L", " n ", n, " incx ", incx, " incy ", incy));
          const symmetric_matrix s = symmetric_matrix::random(n, n - 1, random);
          // Long enough for the widest stride, 2: n = 5 gives 1 + 4·2 = 9 elements. The strides of
          // size 1 use the first n of them.
          const std::vector<float> x = random.values(1 + static_cast<std::size_t>(n - 1) * 2);
          const std::vector<float> y0 = random.values(1 + static_cast<std::size_t>(n - 1) * 2);
          const float alpha = random.nonzero_value();
          const float beta = random.nonzero_value();
          std::vector<float> results[3];
          const storage forms[] = {storage::full, storage::band, storage::packed};
          for (int f = 0; f < 3; ++f) {
            symmetric_call call;
            const std::vector<float> a = s.stored(forms[f], upper, call);  // band: k = n-1
            call.alpha = alpha;
            call.beta = beta;
            call.incx = incx;
            call.incy = incy;
            // Each form starts from the same y, since beta is non-zero and the old values enter
            // the result.
            results[f] = y0;

            call.run(a.data(), x.data(), results[f].data());
          }

          // Compares the whole array, gaps and unused tail included. ssymv is the common
          // reference, so both checks passing also means that ssbmv and sspmv agree with each
          // other.
          EXPECT_TRUE(same_bits(results[0], results[1])) << "ssbmv with k = n-1 against ssymv";
          EXPECT_TRUE(same_bits(results[0], results[2])) << "sspmv against ssymv";
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrun::level2::test
