// The relative residual of a Sylvester solution in Frobenius norms.
#include "host/cli/residual.h"

#include <cmath>

namespace kestrun::host {
namespace {

double frobenius_norm(const host_array& m) {
  double sum = 0.0;
  for (const double value : m.real) {
    sum += value * value;
  }
  return std::sqrt(sum);
}

}  // namespace

double relative_residual(const host_array& a, const host_array& b, const host_array& c,
                         const host_array& x) {
  const std::size_t m = a.rows();
  double sum = 0.0;
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = 0; i < m; ++i) {
      double r = -c.at(i, j);
      for (std::size_t k = 0; k < m; ++k) {
        r += a.at(i, k) * x.at(k, j) + x.at(i, k) * b.at(k, j);
      }
      sum += r * r;
    }
  }
  const double scale =
      (frobenius_norm(a) + frobenius_norm(b)) * frobenius_norm(x) + frobenius_norm(c);
  return scale > 0.0 ? std::sqrt(sum) / scale : 0.0;
}

}  // namespace kestrun::host
