// The relative residual at the edges of the double range: no overflow, no underflow, NaN for
// non-finite X.
#include "host/cli/residual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrun::host {
namespace {

host_array scalar(double value) { return host_array::double_matrix(1, 1, {value}); }

TEST(Residual, IsSmallForExactSolutionsAtEveryScale) {
  const struct {
    double a, b, c, x;
  } cases[] = {
      {2.0, 3.0, 10.0, 2.0},          {1.0, 1.0, 2e300, 1e300},
      {0.5, 0.5, 1.7e308, 1.7e308},   {1e-300, 1e-300, 2e-300, 1.0},
      {1.0, 1.0, 2e-310, 1e-310},     {0x1p1000, 0x1p1000, 0x1p-20, 0x1p-1021},
      {2.0, -1.875, 1.25e307, 1e308},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x + x " << c.b << " = " << c.c << ", x = " << c.x);

    const double residual = relative_residual(scalar(c.a), scalar(c.b), scalar(c.c), scalar(c.x));

    EXPECT_GE(residual, 0.0);
    EXPECT_LT(residual, 1e-15);
  }
}

// The formula's value whatever the scales of its terms: X = 0 (the true X,
// 5e-601, is below the double range) leaves the residual C, so the
// quotient is ‖C‖/‖C‖ = 1, however far C lies below A and B.
TEST(Residual, ScalesByAllOfABAndC) {
  const struct {
    double a, b, c, x, expected;
  } cases[] = {
      {1e300, 1e300, 1e-300, 0.0, 1.0}, {1e-300, 1e-300, 1e300, 0.0, 1.0},
      {0.0, 0.0, 1e-300, 0.0, 1.0},     {1e300, 1e300, 0.0, 1e-300, 1.0},
      {1.0, 1.0, 1e-300, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x + x " << c.b << " = " << c.c << ", x = " << c.x);

    const double residual = relative_residual(scalar(c.a), scalar(c.b), scalar(c.c), scalar(c.x));

    EXPECT_NEAR(residual, c.expected, 1e-15);
  }
}

TEST(Residual, IsLargeForAWrongSolutionNear1e300) {
  EXPECT_GT(relative_residual(scalar(1.0), scalar(1.0), scalar(2e300), scalar(3e300)), 0.1);
}

TEST(Residual, IsNaNWhenAnElementIsNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  EXPECT_TRUE(std::isnan(relative_residual(scalar(1.0), scalar(1.0), scalar(2.0), scalar(nan))));
  EXPECT_TRUE(std::isnan(relative_residual(scalar(1.0), scalar(1.0), scalar(2.0), scalar(inf))));
  EXPECT_TRUE(std::isnan(relative_residual(scalar(1.0), scalar(1.0), scalar(inf), scalar(inf))));
  EXPECT_FALSE(
      std::signbit(relative_residual(scalar(1.0), scalar(1.0), scalar(2.0), scalar(-nan))));
}

TEST(Residual, IsZeroWhenEverythingIsZero) {
  EXPECT_LE(relative_residual(scalar(0.0), scalar(0.0), scalar(0.0), scalar(0.0)), 0.0);
}

}  // namespace
}  // namespace kestrun::host
