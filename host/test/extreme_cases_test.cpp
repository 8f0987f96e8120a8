// kestrun-host and the module at the edges of double precision: NaN and Inf, extreme scales,
// singular equations, solutions beyond the double range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/matrix_text.h"
#include "host/cli/solve_command.h"
#include "test_support/scratch_directory.h"

namespace kestrun::host {
namespace {

// Sends a table of extreme equations AX + XB = C through run_solve_command and checks exit status,
// exact standard error, residual and, where a row gives them, the values of X. Small builders make
// the matrices in column order, and the constants at namespace scope are built from them. Those
// constants are initialised in the order they are defined, so one that uses another must stay
// below it. The test writes the three matrices as text, runs the command in-process and reads X
// back from its file, so the text format is part of what is exercised.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A square matrix from its rows.
host_array rows(std::size_t m, const std::vector<double>& row_major) {
  // For rows(2, {1, nan, 0, 1}) the NaN at i = 0, j = 1 moves from index 0·2 + 1 = 1 to index 1·2
  // + 0 = 2, the top of the second column.
  std::vector<double> column_major(m * m);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      column_major[j * m + i] = row_major[i * m + j];
    }
  }
  return host_array::double_matrix(m, m, std::move(column_major));
}

host_array filled(std::size_t m, double value) {
  return host_array::double_matrix(m, m, std::vector<double>(m * m, value));
}

host_array identity(std::size_t m) {
  host_array i = filled(m, 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    i.real[k * m + k] = 1.0;
  }
  return i;
}

// Element k (counting from 1, column by column) is f(k), plus `shift` on the diagonal.
template <typename Function>
host_array from_positions(std::size_t m, Function f, double shift) {
  host_array a = filled(m, 0.0);
  for (std::size_t k = 0; k < m * m; ++k) {
    // Diagonal elements lie m + 1 apart in column order: for m = 4 at k = 0, 5, 10 and 15. The
    // function gets k + 1, so its arguments run from 1 to m².
    a.real[k] = f(static_cast<double>(k + 1)) + (k % (m + 1) == 0 ? shift : 0.0);
  }
  return a;
}

// Takes its matrix by value, so scaling a shared constant such as magic4 leaves the constant as it
// was.
host_array scaled(host_array m, double factor) {
  for (double& value : m.real) {
    value *= factor;
  }
  return m;
}

// Gives -Aᵀ for a square A. With this as B, -B = Aᵀ has the eigenvalues of A, which makes AX + XB
// = C singular.
host_array transposed_negative(const host_array& a) {
  host_array b = a;
  for (std::size_t j = 0; j < a.rows(); ++j) {
    for (std::size_t i = 0; i < a.rows(); ++i) {
      b.real[j * a.rows() + i] = -a.at(j, i);
    }
  }
  return b;
}

// Upper triangular, order 100, with one NaN in the last column.
host_array triangular_with_nan() {
  // The shift keeps the diagonal between 3 and 5, so the matrix is well away from singular and the
  // NaN is its only peculiarity.
  host_array a = from_positions(
      100, [](double k) { return std::sin(k); }, 4.0);
  for (std::size_t j = 0; j < 100; ++j) {
    for (std::size_t i = j + 1; i < 100; ++i) {
      a.real[j * 100 + i] = 0.0;
    }
  }
  // Row 4, column 100, counting from 1: above the diagonal, so the matrix stays upper triangular
  // and a look at the lower part alone would miss the NaN.
  a.real[99 * 100 + 3] = nan;
  return a;
}

const host_array magic4 = rows(4, {16, 2, 3, 13, 5, 11, 10, 8, 9, 7, 6, 12, 4, 14, 15, 1});
const host_array magic4_b = [] {
  // Negating -Aᵀ gives Aᵀ, and the step of 5 then walks the diagonal of the 4-by-4 matrix to add
  // the identity: its first element becomes 16 + 1 = 17.
  host_array b = transposed_negative(magic4);
  for (double& value : b.real) {
    value = -value;
  }
  for (std::size_t k = 0; k < 4; ++k) {
    b.real[k * 5] += 1.0;
  }
  return b;
}();
const host_array one_to_sixteen = from_positions(
    4, [](double k) { return k; }, 0.0);
// X of A = magic(4), B = A' + I, C = reshape(1:16, 4, 4), column by column.
const std::vector<double> magic4_solution{
    -8.560760168886206e-02, -6.082906145180723e-02, -3.385463849485076e-02, 4.897700868840894e-03,
    1.350655925935929e-02,  3.828509949641453e-02,  6.525952245337126e-02,  1.040118618170648e-01,
    1.214042510871831e-01,  1.461827913242388e-01,  1.731572142811930e-01,  2.119095536448865e-01,
    2.764136085419546e-01,  3.011921487790106e-01,  3.281665717359658e-01,  3.669189110996597e-01};

const host_array sines3 = from_positions(
    3, [](double k) { return std::sin(k); }, 0.0);

host_array upper_triangle(host_array a) {
  for (std::size_t j = 0; j < a.rows(); ++j) {
    // Starts at j + 1, so the diagonal itself is kept.
    for (std::size_t i = j + 1; i < a.rows(); ++i) {
      a.real[j * a.rows() + i] = 0.0;
    }
  }
  return a;
}

// The Jordan block of order m with eigenvalue 2.
host_array jordan_block(std::size_t m) {
  host_array j = scaled(identity(m), 2.0);
  for (std::size_t k = 1; k < m; ++k) {
    // Index k·m + k - 1 is row k - 1 of column k, the diagonal just above the main one.
    j.real[k * m + k - 1] = 1.0;
  }
  return j;
}

// Q·diag(small, large)·Qᵀ for the rotation Q = [1 -1; 1 1]/√2.
host_array rotated_diagonal(double small, double large) {
  // The vector (1, 1) belongs to the eigenvalue mean + half_difference = small. For 1e-158 and
  // 1e-150 both terms are near 5e-151 and almost cancel, which leaves `small` a relative error of
  // around 1e-8, well inside the 1e-3 allowed for that row's X.
  const double mean = (small + large) / 2.0;
  const double half_difference = (small - large) / 2.0;
  return rows(2, {mean, half_difference, half_difference, mean});
}

const host_array sines11 = from_positions(
    11, [](double k) { return std::sin(k); }, 0.0);
const host_array triangular_1_100 = rows(3, {1, 100, 100, 0, 2, 100, 0, 0, 3});
const host_array triangular_sines11 = upper_triangle(from_positions(
    11, [](double k) { return std::sin(k); }, 0.0));

// One row of the table. The last two members have defaults that mean "not checked", so a row may
// end after its expected standard error.
struct extreme_case {
  const char* what;
  // A, B and C in this order; the test indexes all three.
  std::vector<host_array> abc;
  int status;
  std::string err;                    // standard error, exactly
  std::vector<double> x = {};         // expected X, each element to 1e-12 relative, when given
  double largest_magnitude_of_x = 0;  // expected max |X| to 1e-3 relative, when not 0
};

// The messages are joined from these parts: refused + "A" + non_finite is the whole line for a NaN
// in A. A singular equation whose X overflows expects singular_warning first and then the error.
const std::string refused = "kestrun-host: error: ";
const std::string too_large =
    "The solution is too large to represent in double precision. [kestrun:solutionTooLarge]\n";
const std::string non_finite = " must not contain NaN or Inf. [kestrun:nonFinite]\n";
const std::string singular_warning =
    "kestrun-host: warning: A and -B have equal or very close eigenvalues: the equation is "
    "singular or nearly so, and the result solves a slightly perturbed equation. "
    "[kestrun:nearlySingular]\n";

// The rows of the table; check_extreme_case.m holds the same rows for Octave.
std::vector<extreme_case> extreme_cases() {
  // Scalar rows follow from x = c / (a + b): 1e308 everywhere gives 0.5 although a + b exceeds the
  // double range, and 1e200 / 2e-200 gives 5e399, which no double holds. Scaling A, B and C by one
  // factor leaves X unchanged, so the 1e-290 row reuses magic4_solution. With diagonal A and B,
  // element (i, j) is c / (a_i + b_j): the graded row expects 1e160 / (1 + 3), 1 / (2 + 3), 1e-170
  // / (1 + 4) and 1 / (2 + 4), column by column. In the last row X = 1.5e150 / 1e-158 = 1.5e308,
  // while a rotated column has length √2 · 1.5e308, too large for a double.
  return {
      {"NaN scalar", {filled(1, nan), filled(1, 1), filled(1, 1)}, 1, refused + "A" + non_finite},
      {"NaN in a triangular 2-by-2 A",
       {rows(2, {1, nan, 0, 1}), identity(2), filled(2, 1)},
       1,
       refused + "A" + non_finite},
      {"NaN in a triangular 100-by-100 A",
       {triangular_with_nan(), identity(100), filled(100, 1)},
       1,
       refused + "A" + non_finite},
      {"Inf in A",
       {rows(2, {inf, 0, 0, 1}), rows(2, {1, 1, 0, 1}), filled(2, 1)},
       1,
       refused + "A" + non_finite},
      {"Inf in C",
       {identity(5), identity(5),
        from_positions(
            5, [](double k) { return k <= 5 ? inf : 1.0; }, 0.0)},
       1,
       refused + "C" + non_finite},
      {"1e308 everywhere", {filled(1, 1e308), filled(1, 1e308), filled(1, 1e308)}, 0, "", {0.5}},
      {"magic(4) scaled by 1e-290",
       {scaled(magic4, 1e-290), scaled(magic4_b, 1e-290), scaled(one_to_sixteen, 1e-290)},
       0,
       "",
       magic4_solution},
      {"C of 4e307: max |X| 2.75e307",
       {from_positions(
            20, [](double k) { return std::sin(k); }, 3.0),
        from_positions(
            20, [](double k) { return std::cos(k); }, 3.0),
        filled(20, 4e307)},
       0,
       "",
       {},
       2.7529e307},
      {"solution near 1e300", {filled(1, 1), filled(1, 1), filled(1, 2e300)}, 0, "", {1e300}},
      {"B = -A' with A = sin(1:3, 1:3): singular",
       {sines3, transposed_negative(sines3), filled(3, 1)},
       0,
       singular_warning},
      {"solution 5e399",
       {filled(1, 1e-200), filled(1, 1e-200), filled(1, 1e200)},
       1,
       refused + too_large},
      {"B = -A' with A = [1 100 100; 0 2 100; 0 0 3]: singular, well-conditioned eigenvalues",
       {triangular_1_100, transposed_negative(triangular_1_100), filled(3, 1)},
       0,
       singular_warning},
      {"B = -A' with A = triu(sin(1:11, 1:11)): singular, ill-conditioned eigenvalues",
       {triangular_sines11, transposed_negative(triangular_sines11), sines11},
       0,
       singular_warning},
      {"1e-300, -1e-300, 1: singular, X beyond the double range",
       {filled(1, 1e-300), filled(1, -1e-300), filled(1, 1)},
       1,
       singular_warning + refused + too_large},
      {"0, 0, 1e17: singular, X beyond the double range",
       {filled(1, 0), filled(1, 0), filled(1, 1e17)},
       1,
       singular_warning + refused + too_large},
      {"Jordan block J of order 20, B = -J': singular, X beyond the double range",
       {jordan_block(20), transposed_negative(jordan_block(20)), filled(20, 1)},
       1,
       singular_warning + refused + too_large},
      {"graded C [1e160 1e-170; 1 1], A = diag(1, 2), B = diag(3, 4)",
       {rows(2, {1, 0, 0, 2}), rows(2, {3, 0, 0, 4}), rows(2, {1e160, 1e-170, 1, 1})},
       0,
       "",
       {1e160 / 4, 1.0 / 5, 1e-170 / 5, 1.0 / 6}},
      {"graded C [1e200 1e-200; 1 1], A = I, B = 0",
       {identity(2), filled(2, 0), rows(2, {1e200, 1e-200, 1, 1})},
       0,
       "",
       {1e200, 1, 1e-200, 1}},
      {"X of 1.5e308 whose Schur-basis Y is beyond the double range",
       {rotated_diagonal(1e-158, 1e-150), filled(2, 0), filled(2, 1.5e150)},
       0,
       "",
       {},
       1.5e308},
  };
}

std::string to_text(const host_array& m) {
  std::ostringstream out;
  write_matrix_text(out, m);
  return out.str();
}

// The number after "= " on the residual line of the command's output.
double printed_residual(const std::string& out) {
  // Without a residual line the result is -1, which fails the test's check for at least 0; `value`
  // is then not used.
  const std::size_t line = out.find("relative residual");
  const std::size_t value = out.find("= ", line);
  return line == std::string::npos ? -1.0 : std::strtod(out.c_str() + value + 2, nullptr);
}

TEST(ExtremeCases, GiveTheRightAnswerThroughTheReferenceHost) {
  for (const extreme_case& c : extreme_cases()) {
    SCOPED_TRACE(c.what);
    // A new directory for each row, so an X.txt left by an earlier row cannot be read as this
    // one's.
    const test_support::scratch_directory scratch;
    const std::vector<std::string> arguments{
        KESTRUN_MODULE_PATH, scratch.write("A.txt", to_text(c.abc[0])).string(),
        scratch.write("B.txt", to_text(c.abc[1])).string(),
        scratch.write("C.txt", to_text(c.abc[2])).string(), scratch.file("X.txt").string()};
    std::ostringstream out;
    std::ostringstream err;

    const int status = run_solve_command(arguments, out, err);

    EXPECT_EQ(status, c.status);
    // Compared in full, so an unexpected warning fails a row even when its X is right.
    EXPECT_EQ(err.str(), c.err);
    // A refused equation has no X, so the checks below apply only to solved rows.
    if (c.status != exit_solved) {
      continue;
    }
    const double residual = printed_residual(out.str());
    EXPECT_GE(residual, 0.0) << out.str();
    // A row with a warning gets the wider limit because its X solves a slightly perturbed
    // equation. A NaN residual fails both comparisons.
    EXPECT_LT(residual, c.err.empty() ? 1e-14 : 1e-6) << out.str();
    const host_array x = read_matrix_file(scratch.file("X.txt").string());
    double largest = 0.0;
    for (const double value : x.real) {
      // Must come before the maximum: std::max(largest, NaN) returns `largest` and would hide a
      // NaN.
      ASSERT_TRUE(std::isfinite(value));
      largest = std::max(largest, std::abs(value));
    }
    if (c.largest_magnitude_of_x > 0.0) {
      EXPECT_NEAR(largest, c.largest_magnitude_of_x, 1e-3 * c.largest_magnitude_of_x);
    }
    if (!c.x.empty()) {
      ASSERT_EQ(x.real.size(), c.x.size());
      for (std::size_t k = 0; k < c.x.size(); ++k) {
        // The tolerance is relative to each element. For the expected 1e-170 / 5 = 2e-171 it is
        // 2e-183, where a fixed 1e-12 would accept 0 as well.
        EXPECT_NEAR(x.real[k], c.x[k], 1e-12 * std::abs(c.x[k])) << "element " << k;
      }
    }
  }
}

}  // namespace
}  // namespace kestrun::host
