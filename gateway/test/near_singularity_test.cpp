// The warning rule and the scaling choices, from exponents: extremes of the double range, zeros.
#include "gateway/near_singularity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gateway/element_range.h"

namespace kestrun::gateway {
namespace {

// Checks the rules that decide when a solved matrix equation counts as nearly singular, and the
// power-of-two scalings applied around the solve. Matrices appear here as exponent ranges rather
// than elements, so sizes at both ends of the double range can be written directly. Two
// parameterized suites feed tables of cases to the size rule and to the right-hand side scaling;
// the eigenvalue, outcome, coefficient and division checks stand alone. The division checks run on
// real doubles, because rounding and overflow are what they pin down.
constexpr element_range zero_range{};
// The exponent 0 would be harmless on its own: at m = 3 with the other norms 2, the size rule
// gives about 12·ε. A warning for this range can therefore come only from the finite flag.
constexpr element_range non_finite{.finite = false, .zero = false, .exponent = 0};

// An exponent e covers sizes from 2^e up to, but not including, 2^(e+1). For example, 1e200 is
// about 2^664.4 and becomes 664.
constexpr element_range magnitude(int exponent) {
  return {.finite = true, .zero = false, .exponent = exponent};
}

struct size_case {
  const char* what;
  // Positional order matters in the tables: m, then the ranges of A, B, C and X.
  solved_equation equation;
  // X is effectively divided by this, so a smaller scale raises the estimate. With scale 2^-10,
  // E_X = 40 acts like 50 and reaches the limit.
  double scale;
  // The limit is inclusive. Order 100 with E_X = 44 gives 100·2^-52·2^45·4/2 = 1.5625, which
  // warns.
  bool warns;
};

// GoogleTest prints parameters through this operator, so a failure names its case instead of
// dumping bytes.
std::ostream& operator<<(std::ostream& out, const size_case& c) { return out << c.what; }

class SolutionSizeRule : public testing::TestWithParam<size_case> {};

// Zeros need their own answers because the ratio is undefined or unbounded there: X = 0 does not
// warn even when C = 0, while a nonzero X over C = 0 does. The products must not be formed as
// plain doubles either. In the well-conditioned extreme case, X over the scale is about 2^2021,
// yet the whole estimate is only 100·2^-31.
TEST_P(SolutionSizeRule, WarnsWhenNoDigitOfXCanBeTrusted) {
  const size_case& c = GetParam();

  EXPECT_EQ(solution_size_shows_singularity(c.equation, c.scale), c.warns);
}

// m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ with ‖M‖ = 2^(E+1): at m = 1, ‖A‖ = ‖B‖ = 2 and
// ‖C‖ = 2, the limit 1 is reached at ‖X‖ = 2^51, i.e. E_X = 50.
INSTANTIATE_TEST_SUITE_P(
    Exponents, SolutionSizeRule,
    testing::Values(
        size_case{"just below the limit",
                  {1, magnitude(0), magnitude(0), magnitude(0), magnitude(49)},
                  1.0,
                  false},
        size_case{"at the limit",
                  {1, magnitude(0), magnitude(0), magnitude(0), magnitude(50)},
                  1.0,
                  true},
        size_case{"order 100 lowers the limit 100 times",
                  {100, magnitude(0), magnitude(0), magnitude(0), magnitude(44)},
                  1.0,
                  true},
        size_case{"scale 2^-10 makes X 2^10 times larger",
                  {1, magnitude(0), magnitude(0), magnitude(0), magnitude(40)},
                  0x1p-10,
                  true},
        size_case{"scale 0.75 leaves half the limit below it",
                  {1, magnitude(0), magnitude(-100), magnitude(0), magnitude(50)},
                  0.75,
                  false},
        size_case{"scale 0.5 brings half the limit to it",
                  {1, magnitude(0), magnitude(-100), magnitude(0), magnitude(50)},
                  0.5,
                  true},
        size_case{"extreme exponents, well conditioned: no overflow in the rule",
                  {100, magnitude(-1000), magnitude(-1074), magnitude(1000), magnitude(1020)},
                  0x1p-1000,
                  false},
        size_case{"extreme exponents, singular: no underflow in the rule",
                  {100, magnitude(1000), magnitude(-1074), magnitude(-1074), magnitude(-1074)},
                  1.0,
                  true},
        size_case{"X = 0", {3, magnitude(0), magnitude(0), magnitude(0), zero_range}, 1.0, false},
        size_case{
            "C = 0 and X = 0", {3, magnitude(0), magnitude(0), zero_range, zero_range}, 1.0, false},
        size_case{"C = 0 and X not 0",
                  {3, magnitude(0), magnitude(0), zero_range, magnitude(-9)},
                  1.0,
                  true},
        size_case{"A = B = 0 (the eigenvalue rule's case)",
                  {3, zero_range, zero_range, magnitude(0), magnitude(900)},
                  1.0,
                  false},
        size_case{"only B not zero",
                  {1, zero_range, magnitude(0), magnitude(0), magnitude(51)},
                  1.0,
                  true},
        size_case{
            "X not finite", {3, magnitude(0), magnitude(0), magnitude(0), non_finite}, 1.0, true},
        size_case{
            "scale 0", {3, magnitude(0), magnitude(0), magnitude(0), magnitude(0)}, 0.0, true}));

TEST(EigenvalueRule, CountsSumsWithinEightMEpsilonOfTheNormsAsZero) {
  const solved_equation equation{10, magnitude(0), magnitude(1), magnitude(0), magnitude(0)};
  // This is 480·2^-52, which a double holds exactly, so the test at the limit does not hinge on
  // rounding or on the order of the factors.
  const double limit = 8.0 * 10 * std::numeric_limits<double>::epsilon() * (2.0 + 4.0);

  EXPECT_TRUE(eigenvalue_sum_near_zero(limit, equation));
  EXPECT_FALSE(eigenvalue_sum_near_zero(std::nextafter(limit, 1.0), equation));
  // With both norms zero the limit can shrink to 0, and a sum of exactly 0 must still count; a
  // strict comparison would miss it.
  EXPECT_TRUE(eigenvalue_sum_near_zero(
      0.0, {1, zero_range, zero_range, magnitude(56), zero_range}));  // A = B = 0
}

TEST(NearlySingular, WarnsWhenLapackPerturbedTheEquation) {
  // The size estimate is only 8·ε here, so the two expectations differ by the solver's outcome
  // alone.
  const solved_equation ordinary{2, magnitude(0), magnitude(0), magnitude(0), magnitude(0)};

  EXPECT_TRUE(nearly_singular({syl_outcome::perturbed, 1.0, 1.0}, ordinary));
  EXPECT_FALSE(nearly_singular({syl_outcome::solved, 1.0, 1.0}, ordinary));
}

struct shift_case {
  const char* what;
  element_range c;
  // Moves the bottom of the window, which lies 950 below this exponent: 499 puts it at -451, so C
  // at -600 needs a shift of 149. A zero range leaves the bottom at -950.
  element_range scaled_a_b;
  // Top of the window, inclusive. The tables expect 1015 for the first solve and 899 for the
  // second, so 1023 shifts by -8 or -124.
  int high;
  // An exponent to add, not a factor; 0 leaves C as it is.
  int expected;
};

std::ostream& operator<<(std::ostream& out, const shift_case& c) { return out << c.what; }

class RightHandSideScaling : public testing::TestWithParam<shift_case> {};

TEST_P(RightHandSideScaling, IsTheLeastPowerOfTwoIntoTheWindow) {
  const shift_case& c = GetParam();

  EXPECT_EQ(right_hand_side_scaling(c.c, c.scaled_a_b, c.high), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Exponents, RightHandSideScaling,
    testing::Values(
        shift_case{"ordinary", magnitude(3), magnitude(0), right_hand_side_exponent_high, 0},
        shift_case{"1e200 with small elements stays", magnitude(664), magnitude(0),
                   right_hand_side_exponent_high, 0},
        shift_case{"1e308 to the top of the window", magnitude(1023), magnitude(0),
                   right_hand_side_exponent_high, 1015 - 1023},
        shift_case{"1e308 for the second solve", magnitude(1023), magnitude(0),
                   right_hand_side_exponent_safe, 899 - 1023},
        shift_case{"tiny C up to the bottom", magnitude(-1070), magnitude(0),
                   right_hand_side_exponent_high, -950 + 1070},
        shift_case{"small C under large A and B", magnitude(-600), magnitude(499),
                   right_hand_side_exponent_high, 499 - 950 + 600},
        shift_case{"C = 0", zero_range, magnitude(0), right_hand_side_exponent_high, 0},
        shift_case{"A = B = 0", magnitude(-960), zero_range, right_hand_side_exponent_high, 10}));

// The window runs from -500 to 499 with both ends included. Values outside move just to the nearer
// end, so 1023 shifts by -524 and -997 by 497. Zero gets no shift, since no power of two can bring
// it into the window.
TEST(CoefficientScaling, IsTheLeastPowerOfTwoIntoTheWindow) {
  EXPECT_EQ(coefficient_scaling(magnitude(499)), 0);
  EXPECT_EQ(coefficient_scaling(magnitude(-500)), 0);
  EXPECT_EQ(coefficient_scaling(magnitude(1023)), 499 - 1023);
  EXPECT_EQ(coefficient_scaling(magnitude(-997)), -500 + 997);
  EXPECT_EQ(coefficient_scaling(zero_range), 0);
}

TEST(DivideAndScale, NeverOverflowsBeforeTheResultDoes) {
  // The largest double divided by 0.75 would overflow before the 2^-2 could bring it back,
  // although the final result, a third of it, fits.
  std::vector<double> values{3.0, 0x1.fffffffffffffp1023, -0x1p-1000, 0.0};

  divide_and_scale_by_power_of_two(values.data(), 4, 0.75, -2);

  EXPECT_EQ(values[0], 1.0);
  // Dividing by 1.5 and then halving reaches the same quotient without overflow. Halving is exact
  // here, so exact equality holds after a single rounding.
  EXPECT_EQ(values[1], std::ldexp(0x1.fffffffffffffp1023 / 1.5, -1));
  EXPECT_EQ(values[2], -0x1p-1000 / 3.0);
  EXPECT_EQ(values[3], 0.0);
}

TEST(DivideAndScale, GivesInfinityOnlyForResultsBeyondTheDoubleRange) {
  std::vector<double> values{0x1p1000, 0x1p1000};

  // Separate calls are needed because the divisors differ: 2^1000/2^-23 = 2^1023 still fits, while
  // 2^-24 gives 2^1024, one power past the range.
  divide_and_scale_by_power_of_two(values.data(), 1, 0x1p-23, 0);
  divide_and_scale_by_power_of_two(values.data() + 1, 1, 0x1p-24, 0);

  EXPECT_EQ(values[0], 0x1p1023);
  EXPECT_TRUE(std::isinf(values[1]));
}

}  // namespace
}  // namespace kestrun::gateway
