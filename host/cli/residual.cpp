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

// E with largest in [2^(E-1), 2^E); 0 for largest = 0 (then `zero` is set).
int binary_exponent(double largest, bool& zero) {
  int exponent = 0;
  std::frexp(largest, &exponent);
  zero = !(largest > 0.0);
  return exponent;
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
  // The quotient is the same for 2^p·A, 2^p·B, 2^q·X and 2^(p+q)·C. p brings
  // the largest element of A and B near 1; q then brings the larger of the
  // two terms of the denominator, (‖A‖ + ‖B‖)·‖X‖ and ‖C‖, near 1 — chosen
  // from exponents, so that a C far below A·X (or far above it) is not lost
  // to underflow on the way. Neither the products nor the squares can then
  // overflow, nor lose the elements that matter to underflow.
  bool a_b_zero = false;
  bool x_zero = false;
  bool c_zero = false;
  const int a_b_exponent =
      binary_exponent(std::max(largest_magnitude(a.real), largest_magnitude(b.real)), a_b_zero);
  const int x_exponent = binary_exponent(largest_magnitude(x.real), x_zero);
  const int c_exponent = binary_exponent(largest_magnitude(c.real), c_zero);
  const int p = a_b_zero ? 0 : -a_b_exponent;
  int q = 0;
  if (!x_zero || !c_zero) {
    const int top = x_zero   ? c_exponent + p
                    : c_zero ? x_exponent
                             : std::max(x_exponent, c_exponent + p);
    q = -top;
  }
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
