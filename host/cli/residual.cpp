// The relative residual of a Sylvester solution in Frobenius norms, on copies scaled by powers of
// two.
#include "host/cli/residual.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrun::host {
namespace {

double largest_magnitude(const std::vector<double>& values) {
  double largest = 0.0;
  for (const double value : values) {
    largest = std::max(largest, std::abs(value));
  }
  return largest;
}

// The k with 2^k·largest in [0.5, 1); 0 for largest = 0.
int normalising_exponent(double largest) {
  int exponent = 0;
  std::frexp(largest, &exponent);
  return -exponent;
}

std::vector<double> scaled(const std::vector<double>& values, int exponent) {
  std::vector<double> result(values.size());
  std::transform(values.begin(), values.end(), result.begin(),
                 [exponent](double value) { return std::ldexp(value, exponent); });
  return result;
}

double frobenius_norm(const std::vector<double>& m) {
  double sum = 0.0;
  for (const double value : m) {
    sum += value * value;
  }
  return std::sqrt(sum);
}

bool all_finite(const host_array& m) {
  return std::all_of(m.real.begin(), m.real.end(),
                     [](double value) { return std::isfinite(value); });
}

}  // namespace

double relative_residual(const host_array& a, const host_array& b, const host_array& c,
                         const host_array& x) {
  if (!all_finite(a) || !all_finite(b) || !all_finite(c) || !all_finite(x)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The quotient is the same for 2^p·A, 2^p·B, 2^q·X and 2^(p+q)·C; p and q
  // bring the largest elements near 1, where neither the products nor the
  // squares can overflow or lose the elements that matter to underflow.
  const int p =
      normalising_exponent(std::max(largest_magnitude(a.real), largest_magnitude(b.real)));
  const int q = normalising_exponent(
      std::max(largest_magnitude(x.real), std::ldexp(largest_magnitude(c.real), p)));
  const std::vector<double> sa = scaled(a.real, p);
  const std::vector<double> sb = scaled(b.real, p);
  const std::vector<double> sc = scaled(c.real, p + q);
  const std::vector<double> sx = scaled(x.real, q);
  const std::size_t m = a.rows();
  std::vector<double> residual(m * m);
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = 0; i < m; ++i) {
      double r = -sc[j * m + i];
      for (std::size_t k = 0; k < m; ++k) {
        r += sa[k * m + i] * sx[j * m + k] + sx[k * m + i] * sb[j * m + k];
      }
      residual[j * m + i] = r;
    }
  }
  const double scale =
      (frobenius_norm(sa) + frobenius_norm(sb)) * frobenius_norm(sx) + frobenius_norm(sc);
  return scale > 0.0 ? frobenius_norm(residual) / scale : 0.0;
}

}  // namespace kestrun::host
