// Tests of the general rank-one update sger.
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

struct sger_case {
  int m;
  int n;
  float alpha;
  int incx;
  int incy;
  int lda;
};

std::string describe(const sger_case& c) {
  std::ostringstream out;
  out << "sger(M=" << c.m << ", N=" << c.n << ", ALPHA=" << c.alpha << ", INCX=" << c.incx
      << ", INCY=" << c.incy << ", LDA=" << c.lda << ")";
  return out.str();
}

struct sger_data {
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> a;
};

// Random x and y laid out with the case's increments (gaps NaN), and an
// lda-by-n array whose rows below m are NaN padding.
sger_data random_data(test_random& random, const sger_case& c) {
  sger_data d{spread(random.values(c.m), c.incx, quiet_nan()),
              spread(random.values(c.n), c.incy, quiet_nan()),
              std::vector<float>(static_cast<std::size_t>(c.lda) * c.n, quiet_nan())};
  for (int j = 0; j < c.n; ++j) {
    for (int i = 0; i < c.m; ++i) {
      d.a[static_cast<std::size_t>(j) * c.lda + i] = random.value();
    }
  }
  return d;
}

void call(sger_fn kernel, const sger_case& c, sger_data& d) {
  kernel(&c.m, &c.n, &c.alpha, d.x.data(), &c.incx, d.y.data(), &c.incy, d.a.data(), &c.lda);
}

// Invalid calls and the quick return for ALPHA = 0 change nothing, padding
// included, and read no array element: given memory that cannot be
// accessed, they return normally.
TEST(Sger, InvalidCallsAndZeroAlphaTouchNothing) {
  const struct {
    const char* why;
    sger_case c;
  } calls[] = {
      {"M zero", {0, 3, 1.5f, 1, 1, 4}},
      {"M negative", {-1, 3, 1.5f, 1, 1, 4}},
      {"N zero", {4, 0, 1.5f, 1, 1, 4}},
      {"N negative", {4, -2, 1.5f, 1, 1, 4}},
      {"LDA below M", {4, 3, 1.5f, 1, 1, 3}},
      {"ALPHA zero", {4, 3, 0.0f, 1, 1, 4}},
      {"ALPHA minus zero", {4, 3, -0.0f, -1, 2, 4}},
  };
  test_random random(31);
  for (const auto& [why, c] : calls) {
    SCOPED_TRACE(describe(c) + ": " + why);
    const sger_data d0{spread(random.values(4), 1, 0.0f), spread(random.values(3), 1, 0.0f),
                       random.values(16)};
    sger_data d = d0;
    float* nowhere = inaccessible_floats();

    call(kestrun_sger_, c, d);
    kestrun_sger_(&c.m, &c.n, &c.alpha, nowhere, &c.incx, nowhere, &c.incy, nowhere, &c.lda);

    EXPECT_TRUE(same_bits(d.a, d0.a));
    EXPECT_TRUE(same_bits(d.x, d0.x));
    EXPECT_TRUE(same_bits(d.y, d0.y));
  }
}

// A column whose y(j) is zero is skipped, even when x holds NaN; x is never
// tested, so a zero x(i) still updates row i of the other columns.
TEST(Sger, ZeroYSkipsItsColumn) {
  for (int incy : {1, -1}) {
    const sger_case c{3, 4, 2.0f, 1, incy, 3};
    SCOPED_TRACE(describe(c));
    sger_data d{{quiet_nan(), 0.0f, 1.0f},
                spread({0.0f, 1.0f, -0.0f, 2.0f}, incy, 0.0f),
                std::vector<float>(12, 1.0f)};

    call(kestrun_sger_, c, d);

    for (int j : {0, 2}) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bits_of(d.a[j * 3 + i]), bits_of(1.0f)) << "(" << i << ", " << j << ")";
      }
    }
    EXPECT_TRUE(std::isnan(d.a[3]));
    EXPECT_EQ(d.a[4], 1.0f);
    EXPECT_EQ(d.a[5], 3.0f);
  }
}

// Each element is a(i, j) + x(i)·(alpha·y(j)): three roundings, so within
// 3·2^-24 of |a(i, j)| + |alpha·x(i)·y(j)| of the double-precision value.
TEST(Sger, AgreesWithDoublePrecisionWithinRoundingBounds) {
  test_random random(37);
  for (int incx : {1, -2}) {
    for (int incy : {1, 3}) {
      const sger_case c{50, 40, random.nonzero_value() * 3.0f, incx, incy, 52};
      SCOPED_TRACE(describe(c));
      const sger_data d0 = random_data(random, c);
      sger_data d = d0;

      call(kestrun_sger_, c, d);

      const std::vector<float> x = gather(d0.x, c.m, incx);
      const std::vector<float> y = gather(d0.y, c.n, incy);
      for (int j = 0; j < c.n; ++j) {
        for (int i = 0; i < c.m; ++i) {
          const std::size_t p = static_cast<std::size_t>(j) * c.lda + i;
          const double term = static_cast<double>(c.alpha) * x[i] * y[j];
          const double exact = d0.a[p] + term;
          const double bound = 3 * std::ldexp(1.0, -24) * (std::fabs(d0.a[p]) + std::fabs(term));
          ASSERT_LE(std::fabs(d.a[p] - exact), bound) << "(" << i << ", " << j << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrun::level2::test
