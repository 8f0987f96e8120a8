// Tests of the triangular products and solves: strmv, stbmv, stpmv, strsv,
// stbsv, stpsv.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <kestrun/level2_kernel_set.h>
#include "level2/test/matrix_forms.hpp"
#include <kestrun/level2_storage_forms.h>
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

using storage = level2::storage_form;

struct triangular_kernel {
  const char* name;
  storage form;
  bool solve;
};

constexpr triangular_kernel all_kernels[] = {
    {"strmv", storage::full, false},   {"stbmv", storage::band, false},
    {"stpmv", storage::packed, false}, {"strsv", storage::full, true},
    {"stbsv", storage::band, true},    {"stpsv", storage::packed, true}};

struct triangular_case {
  triangular_kernel kernel;
  const char* uplo;
  const char* trans;
  const char* diag;
  int n;
  int k;  // band kernels only
  int lda;
  int incx;
};

std::string describe(const triangular_case& c) {
  std::ostringstream out;
  out << c.kernel.name << "(UPLO=" << c.uplo << ", TRANS=" << c.trans << ", DIAG=" << c.diag
      << ", N=" << c.n;
  if (c.kernel.form == storage::band) {
    out << ", K=" << c.k;
  }
  if (c.kernel.form != storage::packed) {
    out << ", LDA=" << c.lda;
  }
  out << ", INCX=" << c.incx << ")";
  return out.str();
}

struct option_lengths {
  fortran_length uplo = 1;
  fortran_length trans = 1;
  fortran_length diag = 1;
};

// Calls the case's kernel from `set`.
void call(const kernel_set& set, const triangular_case& c, const float* a, float* x,
          option_lengths lengths = {}) {
  const std::string name = c.kernel.name;
  const auto [ul, tl, dl] = lengths;
  if (name == "strmv") {
    set.strmv(c.uplo, c.trans, c.diag, &c.n, a, &c.lda, x, &c.incx, ul, tl, dl);
  } else if (name == "stbmv") {
    set.stbmv(c.uplo, c.trans, c.diag, &c.n, &c.k, a, &c.lda, x, &c.incx, ul, tl, dl);
  } else if (name == "stpmv") {
    set.stpmv(c.uplo, c.trans, c.diag, &c.n, a, x, &c.incx, ul, tl, dl);
  } else if (name == "strsv") {
    set.strsv(c.uplo, c.trans, c.diag, &c.n, a, &c.lda, x, &c.incx, ul, tl, dl);
  } else if (name == "stbsv") {
    set.stbsv(c.uplo, c.trans, c.diag, &c.n, &c.k, a, &c.lda, x, &c.incx, ul, tl, dl);
  } else {
    set.stpsv(c.uplo, c.trans, c.diag, &c.n, a, x, &c.incx, ul, tl, dl);
  }
}

bool upper(const triangular_case& c) { return c.uplo[0] == 'U'; }
bool transposed(const triangular_case& c) { return c.trans[0] != 'N'; }
bool unit(const triangular_case& c) { return c.diag[0] == 'U'; }

// The case's matrix array: the triangle of m in the kernel's storage, every
// element the kernel must not read set to `fill`.
std::vector<float> matrix_array(const triangular_case& c, const square_matrix& m, float fill) {
  switch (c.kernel.form) {
    case storage::full:
      return full_form(m, upper(c), c.lda, fill);
    case storage::band:
      return band_form(m, upper(c), c.k, c.lda, fill);
    case storage::packed:
      return packed_form(m, upper(c));
  }
  return {};
}

// Random data for a case: products get off-diagonal elements scaled by 1/n
// so that even a zero increment (every element in one place) stays finite;
// solves get a strong diagonal.
square_matrix case_matrix(test_random& random, const triangular_case& c) {
  return random_matrix(random, c.n, 1.0f / static_cast<float>(c.n), c.kernel.solve);
}

// Every valid option combination for a kernel, with the given sizes.
std::vector<triangular_case> option_cases(triangular_kernel kernel, int n, int k, int lda,
                                          int incx) {
  std::vector<triangular_case> cases;
  for (const char* uplo : {"U", "L"}) {
    for (const char* trans : {"N", "T", "C"}) {
      for (const char* diag : {"N", "U"}) {
        cases.push_back({kernel, uplo, trans, diag, n, k, lda, incx});
      }
    }
  }
  return cases;
}

// Both calls run the same loops, so this holds in every build, x87 included.
TEST(TriangularKernels, TransCIsTransT) {
  const kernel_set library = linked_kernel_set();
  test_random random(5);
  for (const triangular_kernel& kernel : all_kernels) {
    for (int incx : {1, -1, 2}) {
      for (const triangular_case& c :
           option_cases(kernel, 19, 5, kernel.form == storage::band ? 7 : 21, incx)) {
        if (c.trans[0] != 'C') {
          continue;
        }
        SCOPED_TRACE(describe(c));
        triangular_case as_t = c;
        as_t.trans = "T";
        const square_matrix m = case_matrix(random, c);
        const std::vector<float> a = matrix_array(c, m, 0.0f);
        std::vector<float> x_c = spread(random.values(c.n), incx, 0.0f);
        std::vector<float> x_t = x_c;

        call(library, c, a.data(), x_c.data());
        call(library, as_t, a.data(), x_t.data());

        EXPECT_TRUE(same_bits(x_c, x_t));
      }
    }
  }
}

// stbmv and stbsv with a band reaching the whole triangle, and stpmv and
// stpsv, store exactly what strmv and strsv store for the same triangle.
TEST(TriangularKernels, BandAndPackedFormsMatchFullStorage) {
  if (!rounds_to_single()) {
    GTEST_SKIP() << "x87 arithmetic: bit-for-bit comparison does not apply";
  }
  const kernel_set library = linked_kernel_set();
  test_random random(7);
  for (bool solve : {false, true}) {
    const triangular_kernel full = solve ? all_kernels[3] : all_kernels[0];
    const triangular_kernel band = solve ? all_kernels[4] : all_kernels[1];
    const triangular_kernel packed = solve ? all_kernels[5] : all_kernels[2];
    for (int n : {1, 5, 17, 40, 100}) {
      for (int incx : {1, -1, 2, -3}) {
        for (const triangular_case& c : option_cases(full, n, 0, n + 1, incx)) {
          const square_matrix m = case_matrix(random, c);
          const std::vector<float> x0 = spread(random.values(n), incx, 0.0f);
          std::vector<float> x_full = x0;
          call(library, c, full_form(m, upper(c), c.lda, 0.0f).data(), x_full.data());

          triangular_case as_packed = c;
          as_packed.kernel = packed;
          std::vector<float> x_packed = x0;
          call(library, as_packed, packed_form(m, upper(c)).data(), x_packed.data());
          EXPECT_TRUE(same_bits(x_full, x_packed)) << describe(as_packed);

          for (int k : {n - 1, n + 4}) {
            triangular_case as_band = c;
            as_band.kernel = band;
            as_band.k = k;
            as_band.lda = k + 2;
            std::vector<float> x_band = x0;
            call(library, as_band, band_form(m, upper(c), k, as_band.lda, 0.0f).data(),
                 x_band.data());
            EXPECT_TRUE(same_bits(x_full, x_band)) << describe(as_band);
          }
        }
      }
    }
  }
}

// Results in double precision from the same single-precision data.
std::vector<double> double_product(const square_matrix& m, const triangular_case& c,
                                   const std::vector<float>& x) {
  std::vector<double> y(c.n, 0.0);
  for (int i = 0; i < c.n; ++i) {
    for (int j = 0; j < c.n; ++j) {
      const int row = transposed(c) ? j : i;
      const int col = transposed(c) ? i : j;
      if (!in_band(upper(c), c.kernel.form == storage::band ? c.k : c.n, row, col)) {
        continue;
      }
      const double element = row == col && unit(c) ? 1.0 : m.at(row, col);
      y[i] += element * x[j];
    }
  }
  return y;
}

// |op(A)|·|x| in double precision, the scale of the rounding errors.
std::vector<double> magnitude_product(const square_matrix& m, const triangular_case& c,
                                      const std::vector<float>& x) {
  square_matrix absolute = m;
  for (float& e : absolute.elements) {
    e = std::fabs(e);
  }
  std::vector<float> absolute_x = x;
  for (float& e : absolute_x) {
    e = std::fabs(e);
  }
  return double_product(absolute, c, absolute_x);
}

std::vector<triangular_case> accuracy_cases() {
  std::vector<triangular_case> cases;
  for (const triangular_kernel& kernel : all_kernels) {
    for (int n : {1, 6, 33, 100}) {
      for (int incx : {1, -1, 2}) {
        for (int k :
             kernel.form == storage::band ? std::vector<int>{0, 2, 9, n} : std::vector<int>{0}) {
          const int lda = kernel.form == storage::band ? k + 1 : n;
          for (const triangular_case& c : option_cases(kernel, n, k, lda, incx)) {
            cases.push_back(c);
          }
        }
      }
    }
  }
  return cases;
}

// Products agree with a double-precision product of the same data, and solves
// leave residuals b - op(A)·z of the size rounding allows: each within
// (n+2)·2^-24 of |op(A)|·|z| (twice that for the solves).
TEST(TriangularKernels, AgreeWithDoublePrecisionWithinRoundingBounds) {
  const kernel_set library = linked_kernel_set();
  test_random random(11);
  for (const triangular_case& c : accuracy_cases()) {
    SCOPED_TRACE(describe(c));
    const square_matrix m = random_matrix(random, c.n, 1.0f, c.kernel.solve);
    const std::vector<float> a = matrix_array(c, m, quiet_nan());
    const std::vector<float> b = random.values(c.n);
    std::vector<float> x = spread(b, c.incx, quiet_nan());

    call(library, c, a.data(), x.data());

    const std::vector<float> result = gather(x, c.n, c.incx);
    const double unit_roundoff = std::ldexp(1.0, -24);
    const double factor = (c.n + 2) * unit_roundoff * (c.kernel.solve ? 2.0 : 1.0);
    const std::vector<double> scale = magnitude_product(m, c, c.kernel.solve ? result : b);
    const std::vector<double> exact = double_product(m, c, c.kernel.solve ? result : b);
    for (int i = 0; i < c.n; ++i) {
      const double error = c.kernel.solve ? exact[i] - b[i] : result[i] - exact[i];
      ASSERT_LE(std::fabs(error), factor * scale[i]) << "element " << i;
    }
  }
}

// With DIAG "U" the stored diagonal is never read: a NaN there changes
// nothing.
TEST(TriangularKernels, UnitDiagonalIsNeverRead) {
  const kernel_set library = linked_kernel_set();
  test_random random(13);
  for (const triangular_kernel& kernel : all_kernels) {
    for (int incx : {1, -2}) {
      for (const triangular_case& c :
           option_cases(kernel, 20, 4, kernel.form == storage::band ? 6 : 20, incx)) {
        if (!unit(c)) {
          continue;
        }
        SCOPED_TRACE(describe(c));
        square_matrix m = case_matrix(random, c);
        for (int j = 0; j < c.n; ++j) {
          m.at(j, j) = quiet_nan();
        }
        const std::vector<float> a = matrix_array(c, m, quiet_nan());
        std::vector<float> x = spread(random.values(c.n), incx, 0.0f);

        call(library, c, a.data(), x.data());

        for (float e : x) {
          ASSERT_FALSE(std::isnan(e));
        }
      }
    }
  }
}

// In the "N" forms a zero x(j) skips column j, diagonal included; the
// transposed forms skip nothing, so a NaN in that column reaches x.
TEST(TriangularKernels, ZeroElementSkipsItsColumnOnlyInPlainForms) {
  const kernel_set library = linked_kernel_set();
  test_random random(17);
  const int n = 12;
  const int zero_columns = 6;
  for (const triangular_kernel& kernel : all_kernels) {
    for (int incx : {1, 2}) {
      for (const triangular_case& c : option_cases(kernel, n, n - 1, n, incx)) {
        SCOPED_TRACE(describe(c));
        // The first columns in the order the "N" solves meet them (n down
        // for "U", 1 up for "L"), with zero right-hand sides, stay zero until
        // reached; the products skip any zero element. Those columns, diagonal
        // included, hold NaN.
        square_matrix m = case_matrix(random, c);
        std::vector<float> values = random.values(n);
        for (int step = 0; step < zero_columns; ++step) {
          const int j = upper(c) ? n - 1 - step : step;
          values[j] = 0.0f;
          for (int i = 0; i < n; ++i) {
            m.at(i, j) = quiet_nan();
          }
        }
        const std::vector<float> a = matrix_array(c, m, quiet_nan());
        std::vector<float> x = spread(values, incx, 0.0f);

        call(library, c, a.data(), x.data());

        bool any_nan = false;
        for (float e : x) {
          any_nan = any_nan || std::isnan(e);
        }
        EXPECT_EQ(any_nan, transposed(c));
      }
    }
  }
}

struct invalid_call {
  const char* why;
  triangular_case call;
};

// Invalid calls of every triangular kernel: each breaks one condition of a
// call that is otherwise valid.
std::vector<invalid_call> invalid_calls() {
  std::vector<invalid_call> calls;
  for (const triangular_kernel& kernel : all_kernels) {
    const bool band = kernel.form == storage::band;
    const triangular_case valid{kernel, "U", "N", "N", 4, 2, band ? 3 : 4, 1};
    const auto with = [&](const char* why, auto change) {
      triangular_case c = valid;
      change(c);
      calls.push_back({why, c});
    };
    with("UPLO lower case", [](triangular_case& c) { c.uplo = "u"; });
    with("UPLO other letter", [](triangular_case& c) { c.uplo = "X"; });
    with("UPLO escape alone", [](triangular_case& c) { c.uplo = ">"; });
    with("TRANS lower case", [](triangular_case& c) { c.trans = "t"; });
    with("TRANS other", [](triangular_case& c) { c.trans = "/"; });
    with("DIAG lower case", [](triangular_case& c) { c.diag = "n"; });
    with("DIAG other", [](triangular_case& c) { c.diag = "L"; });
    with("N zero", [](triangular_case& c) { c.n = 0; });
    with("N negative", [](triangular_case& c) { c.n = -1; });
    if (kernel.form == storage::full) {
      with("LDA below N", [](triangular_case& c) { c.lda = 3; });
    }
    if (band) {
      with("K negative", [](triangular_case& c) { c.k = -1; });
      with("LDA below K+1", [](triangular_case& c) { c.lda = 2; });
      with("LDA below K+1, K largest int", [](triangular_case& c) {
        c.k = INT_MAX;
        c.lda = INT_MAX;
      });
    }
  }
  return calls;
}

// An invalid call changes no element of its arrays, padding included, and
// reads none: given memory that cannot be accessed, it returns normally.
TEST(TriangularKernels, InvalidCallsTouchNothing) {
  const kernel_set library = linked_kernel_set();
  test_random random(19);
  for (const invalid_call& invalid : invalid_calls()) {
    const triangular_case& c = invalid.call;
    SCOPED_TRACE(describe(c) + ": " + invalid.why);
    const std::vector<float> a0 = random.values(64);
    const std::vector<float> x0 = random.values(16);
    std::vector<float> a = a0;
    std::vector<float> x = x0;

    call(library, c, a.data(), x.data());
    call(library, c, inaccessible_floats(), inaccessible_floats());

    EXPECT_TRUE(same_bits(a, a0));
    EXPECT_TRUE(same_bits(x, x0));
  }
}

// An option's first character is read whatever hidden length arrives (0, or
// garbage from a caller that passes none); a second character only when the
// length says it is there, so the escaped form ">U" selects "U".
TEST(TriangularKernels, OptionsAreReadFromTheirFirstCharacter) {
  const kernel_set library = linked_kernel_set();
  test_random random(23);
  const fortran_length garbage = static_cast<fortran_length>(-1);
  for (const triangular_kernel& kernel : all_kernels) {
    const triangular_case c{kernel, "L", "T", "N", 9, 3, 9, 1};
    SCOPED_TRACE(describe(c));
    const square_matrix m = case_matrix(random, c);
    const std::vector<float> a = matrix_array(c, m, quiet_nan());
    const std::vector<float> x0 = random.values(c.n);
    std::vector<float> expected = x0;
    call(library, c, a.data(), expected.data());

    for (option_lengths lengths : {option_lengths{0, 0, 0}, option_lengths{garbage, 1, garbage}}) {
      std::vector<float> x = x0;
      call(library, c, a.data(), x.data(), lengths);
      EXPECT_TRUE(same_bits(x, expected)) << "lengths " << lengths.uplo << ", " << lengths.trans;
    }
    triangular_case escaped = c;
    escaped.uplo = ">L";
    escaped.trans = ">T";
    escaped.diag = ">N";
    std::vector<float> x = x0;
    call(library, escaped, a.data(), x.data(), {2, 2, 2});
    EXPECT_TRUE(same_bits(x, expected)) << "escaped options";
    x = x0;
    call(library, escaped, a.data(), x.data(), {1, 2, 2});
    EXPECT_TRUE(same_bits(x, x0)) << "escape without its letter is invalid";
  }
}

}  // namespace
}  // namespace kestrun::level2::test
