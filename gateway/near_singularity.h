// When the equation is singular or nearly so: the eigenvalue rule and the solution-size rule.
#ifndef KESTRUN_GATEWAY_NEAR_SINGULARITY_H
#define KESTRUN_GATEWAY_NEAR_SINGULARITY_H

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
// Limit of the solution-size rule: m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ at or above it
// means that no digit of X can be trusted.
inline constexpr double solution_size_limit = 1.0;

// True when an eigenvalue sum is within the margin of 0:
// syl_result::smallest_eigenvalue_sum <= eigenvalue_margin·m·ε·(‖A‖ + ‖B‖),
// ‖M‖ being 2^(E+1) for the range exponent E of M (0 for a zero matrix).
bool eigenvalue_sum_near_zero(double smallest_eigenvalue_sum, const solved_equation& equation);

// True when m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ >= solution_size_limit, with ‖X‖ the
// norm of the true solution, ‖syl's X‖/scale, and every norm 2^(E+1) as
// above: ‖X‖·(‖A‖ + ‖B‖)/‖C‖ is a lower bound on the condition number of
// the equation (within the factors of 2 and m of these norms). Computed from
// the exponents alone, so it neither overflows nor underflows. True for a
// non-finite X or scale 0 (the solution's size is not known, and only an
// equation past any trust overflows inside the solver); false for X = 0 and
// for A = B = 0 (which the eigenvalue rule covers); true for C = 0 with X not 0.
bool solution_size_shows_singularity(const solved_equation& equation, double scale);

// The warning rule: LAPACK perturbed the equation, or either rule above holds.
bool nearly_singular(const syl_result& solved, const solved_equation& equation);

}  // namespace kestrun::gateway

#endif  // KESTRUN_GATEWAY_NEAR_SINGULARITY_H
