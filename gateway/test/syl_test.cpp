// The Sylvester solver on its own: orientation, structure, overwritten C, singular and scaled
// cases.
#include "gateway/syl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace kestrun::gateway {
namespace {

using matrix = std::vector<double>;  // column by column, leading dimension n

// What one call of syl leaves behind: X, the overwritten copy of C, and the three fields of its
// syl_result, so that a test can check them side by side.
struct solve_result {
  matrix x;
  matrix c_after;
  syl_outcome outcome;
  double smallest_eigenvalue_sum;
  double scale;
};

solve_result solve(const matrix& a, const matrix& b, const matrix& c, int n) {
  // syl overwrites its C argument, so it works on the copy in c_after and the caller's c stays
  // available for comparison. X starts at -7 rather than 0, so an element that syl left unwritten
  // would not pass for a computed zero.
  solve_result result{matrix(c.size(), -7.0), c, syl_outcome::solved, -1.0, -1.0};
  const syl_result solved = syl(a.data(), b.data(), result.c_after.data(), result.x.data(), n);
  result.outcome = solved.outcome;
  result.smallest_eigenvalue_sum = solved.smallest_eigenvalue_sum;
  result.scale = solved.scale;
  return result;
}

// The generator is taken by reference and moves on, so successive calls give different matrices
// and the order of the calls decides which is which. A fixed seed repeats the values with the same
// standard library; the standard leaves the distribution's algorithm open.
matrix random_matrix(int n, std::mt19937& generator) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  matrix m(static_cast<std::size_t>(n) * n);
  for (double& value : m) {
    value = uniform(generator);
  }
  return m;
}

// Forms A·X + X·B straight from the definition, without LAPACK, so it can serve as an independent
// check. Element (i, j) sits at j * n + i; for each k the one statement adds A(i,k)·X(k,j) and
// X(i,k)·B(k,j).
matrix sylvester_product(const matrix& a, const matrix& b, const matrix& x, int n) {
  matrix c(x.size(), 0.0);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < n; ++k) {
        c[j * n + i] += a[k * n + i] * x[j * n + k] + x[k * n + i] * b[j * n + k];
      }
    }
  }
  return c;
}

double frobenius_norm(const matrix& m) {
  double sum = 0.0;
  for (const double value : m) {
    sum += value * value;
  }
  return std::sqrt(sum);
}

// The difference is absolute, not relative, so the bounds used with it suit matrices whose
// elements are of about size 1. `right` must have at least as many elements as `left`.
double max_difference(const matrix& left, const matrix& right) {
  double largest = 0.0;
  for (std::size_t k = 0; k < left.size(); ++k) {
    largest = std::max(largest, std::abs(left[k] - right[k]));
  }
  return largest;
}

TEST(Syl, SolvesOrderOne) {
  const matrix a{2.0};
  const matrix b{3.0};

  // 2·x + x·3 = 10 gives x = 2.
  const solve_result result = solve(a, b, {10.0}, 1);

  EXPECT_EQ(result.outcome, syl_outcome::solved);
  EXPECT_NEAR(result.x[0], 2.0, 1e-15);
  EXPECT_NEAR(result.c_after[0], 2.0, 1e-15);  // U = V = [1]: C holds X itself
}

TEST(Syl, KeepsOrientationAndSignOfTheEquation) {
  // A·X + X·B = C; A·X − X·B or A·X + X·Bᵀ would give other values.
  const matrix a{1.0, 0.0, 0.0, 2.0};
  const matrix b{0.0, 0.0, 1.0, 0.0};  // B(1,2) = 1
  const matrix ones{1.0, 1.0, 1.0, 1.0};

  const solve_result result = solve(a, b, ones, 2);

  // Column 1 of B is zero, so x(i,1) = 1 / a(i,i): 1 and 0.5. Column 2 adds x(i,1)·B(1,2): x(1,2)
  // = (1 - 1) / 1 = 0 and x(2,2) = (1 - 0.5) / 2 = 0.25.
  const matrix expected{1.0, 0.5, 0.0, 0.25};
  EXPECT_EQ(result.outcome, syl_outcome::solved);
  EXPECT_LT(max_difference(result.x, expected), 1e-15);
}

TEST(Syl, DividesByDiagonalSumsForDiagonalCoefficients) {
  const int n = 6;
  matrix a(n * n, 0.0);
  matrix b(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    // The sums a(i,i) + b(j,j) are odd multiples of 0.25, so none is zero. They take both signs: 6
    // - 6.25 = -0.25 and 6 - 5.75 = 0.25 are the closest to it.
    a[i * n + i] = 1.0 + i;
    b[i * n + i] = 0.5 * i - 7.25;
  }
  std::mt19937 generator(3);
  const matrix c = random_matrix(n, generator);

  const solve_result result = solve(a, b, c, n);

  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "element (" << i + 1 << ", " << j + 1 << ")");
      // With diagonal A and B the equation falls apart into one scalar equation per element,
      // (a(i,i) + b(j,j))·x(i,j) = c(i,j).
      const double expected = c[j * n + i] / (a[i * n + i] + b[j * n + j]);
      EXPECT_NEAR(result.x[j * n + i], expected, 1e-14 * std::abs(expected));
    }
  }
}

TEST(Syl, LeavesAAndBUnchangedAndCHoldingTheSolutionInSchurBases) {
  const int n = 9;
  std::mt19937 generator(11);
  const matrix a = random_matrix(n, generator);
  const matrix b = random_matrix(n, generator);
  const matrix c = random_matrix(n, generator);
  // solve hands the buffers of a and b themselves to syl, so a write into them would show against
  // these copies.
  const matrix a_before = a;
  const matrix b_before = b;

  const solve_result result = solve(a, b, c, n);

  EXPECT_EQ(a, a_before);
  EXPECT_EQ(b, b_before);
  // C now holds Uᵀ·X·V: not the right-hand side, and of the same Frobenius
  // norm as X since U and V are orthogonal.
  EXPECT_GT(max_difference(result.c_after, c), 1e-3);
  EXPECT_NEAR(frobenius_norm(result.c_after), frobenius_norm(result.x),
              1e-13 * frobenius_norm(result.x));
}

TEST(Syl, SolvesCoefficientsWithComplexEigenvalues) {
  // Plane rotations have no real eigenvalues: 2×2 blocks in both Schur forms.
  const int n = 4;
  // Column by column, the 2×2 blocks have the eigenvalues ±i and 1 ± 2i in A, and ±3i and 2 ± i in
  // B. No eigenvalue of A plus one of B is zero (i - 3i = -2i, for instance), so X is unique.
  const matrix a{0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 0.0, 0.0, -2.0, 1.0};
  const matrix b{0.0, 3.0, 0.0, 0.0, -3.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0, -1.0, 0.0, 0.0, 1.0, 2.0};
  std::mt19937 generator(5);
  const matrix x = random_matrix(n, generator);

  // C is built from a chosen X, so the solution can be compared with X itself.
  const solve_result result = solve(a, b, sylvester_product(a, b, x, n), n);

  EXPECT_EQ(result.outcome, syl_outcome::solved);
  EXPECT_LT(max_difference(result.x, x), 1e-14);
}

TEST(Syl, SolvesRandomEquationsOfEveryOrderSize) {
  for (const int n : {2, 3, 17, 64, 100}) {
    SCOPED_TRACE(testing::Message() << "order " << n);
    std::mt19937 generator(n);
    const matrix a = random_matrix(n, generator);
    const matrix b = random_matrix(n, generator);
    const matrix x = random_matrix(n, generator);
    const matrix c = sylvester_product(a, b, x, n);

    const solve_result result = solve(a, b, c, n);

    EXPECT_EQ(result.outcome, syl_outcome::solved);
    // The check is on the residual and not on the distance to x: in a badly conditioned equation X
    // may be off by far more than the residual shows. The bound grows with the order, to 1e-10 at
    // n = 100.
    const matrix residual = sylvester_product(a, b, result.x, n);
    EXPECT_LT(max_difference(residual, c), 1e-12 * n);
  }
}

TEST(Syl, ReportsAPerturbedSolutionOfASingularEquation) {
  // A and −B share the eigenvalue 1.
  const solve_result result = solve({1.0}, {-1.0}, {1.0}, 1);

  // The equation is 0·x = 1, which has no solution. X must still be a number, but its size depends
  // on the perturbation, so no value is expected of it.
  EXPECT_EQ(result.outcome, syl_outcome::perturbed);
  EXPECT_FALSE(std::isnan(result.x[0]));
  EXPECT_LE(result.smallest_eigenvalue_sum, 0.0);
}

TEST(Syl, ReportsTheSmallestSumOfAnEigenvalueOfAAndOneOfB) {
  // Eigenvalues 1, 2 and −1.5, 3 (real parts sum to ±0.5 at the closest); and
  // ±i and 3 ± 0.5i (closest sums 3 ± 0.5i: |Re| + |Im| = 3.5).
  const matrix diagonal_a{1.0, 0.0, 0.0, 2.0};
  const matrix diagonal_b{-1.5, 0.0, 0.0, 3.0};
  const matrix rotation{0.0, 1.0, -1.0, 0.0};
  const matrix spiral{3.0, -0.5, 0.5, 3.0};
  const matrix ones(4, 1.0);

  // The closest pairs are 1 - 1.5 = -0.5 and 2 - 1.5 = 0.5; the reported size is 0.5 for both.
  EXPECT_NEAR(solve(diagonal_a, diagonal_b, ones, 2).smallest_eigenvalue_sum, 0.5, 1e-15);
  // i + (3 - 0.5i) = 3 + 0.5i measures 3 + 0.5 = 3.5. The modulus would be about 3.04, so the test
  // tells the two measures apart.
  EXPECT_NEAR(solve(rotation, spiral, ones, 2).smallest_eigenvalue_sum, 3.5, 1e-14);
}

TEST(Syl, LeavesTheScaleFactorThatAvoidsOverflowToTheCaller) {
  // X = 1e285 / 1e-10 = 1e295 fits a double, but LAPACK scales the right-hand
  // side down first: X and C then solve the equation for scale·C.
  const solve_result result = solve({5e-11}, {5e-11}, {1e285}, 1);

  EXPECT_EQ(result.outcome, syl_outcome::solved);
  EXPECT_GT(result.scale, 0.0);
  EXPECT_LT(result.scale, 1.0);
  // Dividing by the scale undoes it and brings back the solution for the unscaled C; the tolerance
  // 1e281 is 1e-14 of the expected 1e295.
  EXPECT_NEAR(result.x[0] / result.scale, 1e295, 1e281);
  EXPECT_NEAR(result.c_after[0] / result.scale, 1e295, 1e281);
}

TEST(Syl, ReportsScaleOneForOrdinaryEquations) {
  const solve_result result = solve({2.0}, {3.0}, {10.0}, 1);

  // The two bounds together admit exactly 1 and nothing else; a NaN fails both.
  EXPECT_GE(result.scale, 1.0);
  EXPECT_LE(result.scale, 1.0);
}

TEST(Syl, ReportsASchurFactorisationThatDoesNotConverge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const matrix with_nan{1.0, nan, 0.5, 2.0, 1.0, 0.25, 3.0, 0.0, 1.0};
  const matrix regular{4.0, 1.0, 0.0, 0.0, 5.0, 1.0, 1.0, 0.0, 6.0};
  const matrix c(9, 1.0);

  // The same two matrices are passed in both orders, so the outcome must name the coefficient that
  // holds the NaN, not merely report a failure.
  EXPECT_EQ(solve(with_nan, regular, c, 3).outcome, syl_outcome::schur_a_failed);
  EXPECT_EQ(solve(regular, with_nan, c, 3).outcome, syl_outcome::schur_b_failed);
}

}  // namespace
}  // namespace kestrun::gateway
