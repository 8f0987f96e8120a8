// When the equation is singular or nearly so: the eigenvalue rule and the solution-size rule.
//
// Defined inline: the gateway's call runs them without a call into code
// elsewhere in the module (at order 1 a call is short enough for that to show).
#ifndef KESTRUN_GATEWAY_NEAR_SINGULARITY_H
#define KESTRUN_GATEWAY_NEAR_SINGULARITY_H

#include <cmath>
#include <limits>

#include "gateway/element_range.h"
#include "gateway/syl.h"

namespace kestrun::gateway {

// The equation as the solver saw it: its order and the ranges of the
// (power-of-two scaled) copies of A, B and C, and of the solver's X, which
// solves the equation for syl_result::scale·C.
struct solved_equation {
  int order;
  element_range a;
  element_range b;
  element_range c;
  element_range x;
};

// Margin of the eigenvalue rule: a sum λ + μ within
// eigenvalue_margin·m·ε·(‖A‖ + ‖B‖) of 0 counts as zero.
inline constexpr double eigenvalue_margin = 8.0;
// Limit of the solution-size rule, 2^solution_size_limit_exponent = 1:
// m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ at or above it means that no digit of X can be
// trusted.
inline constexpr int solution_size_limit_exponent = 0;

namespace internal {

inline constexpr int epsilon_exponent = -52;  // ε = 2^-52
// The factor m·(1 + 2^(smaller − larger))/f of the solution-size measure is
// below 2^factor_exponent_limit (m <= 100, f >= 0.5: at most 400).
inline constexpr int factor_exponent_limit = 9;
static_assert(4 * max_order < (1 << factor_exponent_limit));

// ‖M‖ = 2^(E+1): the power of two just above the largest magnitude; 0 for M = 0.
inline double norm_of(const element_range& range) {
  return range.zero ? 0.0 : power_of_two(range.exponent + 1);
}

}  // namespace internal

// True when an eigenvalue sum is within the margin of 0:
// syl_result::smallest_eigenvalue_sum <= eigenvalue_margin·m·ε·(‖A‖ + ‖B‖),
// ‖M‖ being 2^(E+1) for the range exponent E of M (0 for a zero matrix).
inline bool eigenvalue_sum_near_zero(double smallest_eigenvalue_sum,
                                     const solved_equation& equation) {
  const double epsilon = std::numeric_limits<double>::epsilon();
  return smallest_eigenvalue_sum <=
         eigenvalue_margin * equation.order * epsilon *
             (internal::norm_of(equation.a) + internal::norm_of(equation.b));
}

// True when m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ >= 2^solution_size_limit_exponent, with
// ‖X‖ the norm of the true solution, ‖syl's X‖/scale, and every norm 2^(E+1)
// as above: ‖X‖·(‖A‖ + ‖B‖)/‖C‖ is a lower bound on the condition number of
// the equation (within the factors of 2 and m of these norms). Computed from
// the exponents alone, so it neither overflows nor underflows. True for a
// non-finite X or scale 0 (the solution's size is not known, and only an
// equation past any trust overflows inside the solver); false for X = 0 and
// for A = B = 0 (which the eigenvalue rule covers); true for C = 0 with X
// not 0. Requires order <= max_order.
inline bool solution_size_shows_singularity(const solved_equation& equation, double scale) {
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
  const bool a_larger =
      equation.b.zero || (!equation.a.zero && equation.a.exponent >= equation.b.exponent);
  const element_range& larger = a_larger ? equation.a : equation.b;
  const element_range& smaller = a_larger ? equation.b : equation.a;
  const double sum_fraction =
      1.0 + (smaller.zero ? 0.0 : power_of_two(smaller.exponent - larger.exponent));
  // 1/scale = 2^-e / f with f in [0.5, 1) (frexp only when scale < 1).
  int scale_exponent = 1;
  double scale_fraction = 0.5;
  if (scale < 1.0) {
    scale_fraction = std::frexp(scale, &scale_exponent);
  }
  // m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ / limit = factor·2^exponent, with factor in [1, 400].
  const double factor = equation.order * sum_fraction / scale_fraction;
  const int exponent = (equation.x.exponent + 1) - scale_exponent + (larger.exponent + 1) -
                       (equation.c.exponent + 1) + internal::epsilon_exponent -
                       solution_size_limit_exponent;
  if (exponent >= 0 || exponent < -internal::factor_exponent_limit) {
    return exponent >= 0;  // factor·2^exponent is at least 1, or below 400/512
  }
  return factor >= static_cast<double>(1 << -exponent);
}

// The warning rule: LAPACK perturbed the equation, or either rule above holds.
inline bool nearly_singular(const syl_result& solved, const solved_equation& equation) {
  return solved.outcome == syl_outcome::perturbed ||
         eigenvalue_sum_near_zero(solved.smallest_eigenvalue_sum, equation) ||
         solution_size_shows_singularity(equation, solved.scale);
}

}  // namespace kestrun::gateway

#endif  // KESTRUN_GATEWAY_NEAR_SINGULARITY_H
