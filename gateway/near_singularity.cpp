// The warning rule for singular and nearly singular equations, from exponents and eigenvalue sums.
#include "gateway/near_singularity.h"

#include <cmath>
#include <limits>

namespace kestrun::gateway {
namespace {

constexpr int epsilon_exponent = -52;  // ε = 2^-52

// ‖M‖ = 2^(E+1): the power of two just above the largest magnitude; 0 for M = 0.
double norm_of(const element_range& range) {
  return range.zero ? 0.0 : power_of_two(range.exponent + 1);
}

}  // namespace

bool eigenvalue_sum_near_zero(double smallest_eigenvalue_sum, const solved_equation& equation) {
  const double epsilon = std::numeric_limits<double>::epsilon();
  return smallest_eigenvalue_sum <= eigenvalue_margin * equation.order * epsilon *
                                        (norm_of(equation.a) + norm_of(equation.b));
}

bool solution_size_shows_singularity(const solved_equation& equation, double scale) {
  if (!equation.x.finite || !(scale > 0.0)) {
    return true;
  }
  if (equation.x.zero || (equation.a.zero && equation.b.zero)) {
    return false;
  }
  if (equation.c.zero) {
    return true;
  }
  // ‖A‖ + ‖B‖ = 2^(larger + 1)·(1 + 2^(smaller − larger)).
  const element_range& larger =
      equation.b.zero || (!equation.a.zero && equation.a.exponent >= equation.b.exponent)
          ? equation.a
          : equation.b;
  const element_range& smaller = &larger == &equation.a ? equation.b : equation.a;
  const double sum_fraction =
      1.0 + (smaller.zero ? 0.0 : power_of_two(smaller.exponent - larger.exponent));
  // 1/scale = 2^-e / f with f in [0.5, 1).
  int scale_exponent = 0;
  const double scale_fraction = std::frexp(scale, &scale_exponent);
  // m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ = m·sum_fraction/f · 2^exponent.
  const int exponent = (equation.x.exponent + 1) - scale_exponent + (larger.exponent + 1) -
                       (equation.c.exponent + 1) + epsilon_exponent;
  return std::ldexp(equation.order * sum_fraction / scale_fraction, exponent) >=
         solution_size_limit;
}

bool nearly_singular(const syl_result& solved, const solved_equation& equation) {
  return solved.outcome == syl_outcome::perturbed ||
         eigenvalue_sum_near_zero(solved.smallest_eigenvalue_sum, equation) ||
         solution_size_shows_singularity(equation, solved.scale);
}

}  // namespace kestrun::gateway
