// The Sylvester solver syl: sequences the LAPACK and BLAS calls of the Schur method.
#include "gateway/syl.h"

#include <cmath>

#include "gateway/lapack.h"

namespace kestrun::gateway {
namespace {

constexpr int max_elements = max_order * max_order;
// The solver's scratch, sized for the largest order and kept while the
// module is loaded (404 KB at order 100): a call of any order needs no
// stack beyond its own frames. Each call writes what it reads.
double ua[max_elements];     // Schur vectors U of A
double ta[max_elements];     // real Schur form of A
double ub[max_elements];     // Schur vectors V of B
double tb[max_elements];     // real Schur form of B
double w[max_elements];      // products in progress
double tau[max_order - 1];   // reflector factors of the Hessenberg reduction
double work[2 * max_order];  // LAPACK workspace, LWORK = 2n
double wr_a[max_order];      // eigenvalues of A: real parts
double wi_a[max_order];      // and imaginary parts
double wr_b[max_order];      // eigenvalues of B: real parts
double wi_b[max_order];      // and imaginary parts

// Copies the upper Hessenberg part of `reduced` (on and above the first
// subdiagonal) into `hessenberg`; the elements below are left unwritten.
void copy_hessenberg_part(const double* reduced, double* hessenberg, int n) {
  for (int j = 0; j < n; ++j) {
    const int last_row = j + 1 < n - 1 ? j + 1 : n - 1;
    for (int i = 0; i <= last_row; ++i) {
      hessenberg[j * n + i] = reduced[j * n + i];
    }
  }
}

// q := Schur vectors and t := real Schur form of the n-by-n `m`, with its
// eigenvalues in wr + i·wi. Returns false when the Schur iteration did not converge.
bool factorise(const double* m, double* q, double* t, double* wr, double* wi, int n) {
  const int ilo = 1;
  const int ihi = n;
  const int lwork = 2 * n;
  int info = 0;
  dlacpy_("A", &n, &n, m, &n, q, &n, 1);
  dgehrd_(&n, &ilo, &ihi, q, &n, tau, work, &lwork, &info);
  copy_hessenberg_part(q, t, n);
  dorghr_(&n, &ilo, &ihi, q, &n, tau, work, &lwork, &info);
  dhseqr_("S", "V", &n, &ilo, &ihi, t, &n, wr, wi, q, &n, work, &lwork, &info, 1, 1);
  return info == 0;
}

// out := op(left)·op(right) for n-by-n matrices.
void multiply(const char* op_left, const char* op_right, const double* left, const double* right,
              double* out, int n) {
  const double one = 1.0;
  const double zero = 0.0;
  dgemm_(op_left, op_right, &n, &n, &n, &one, left, &n, right, &n, &zero, out, &n, 1, 1);
}

// min over i, j of |Re(λᵢ + μⱼ)| + |Im(λᵢ + μⱼ)| for λ = wr_a + i·wi_a, μ = wr_b + i·wi_b.
double smallest_eigenvalue_sum(int n) {
  double smallest = HUGE_VAL;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double sum = std::fabs(wr_a[i] + wr_b[j]) + std::fabs(wi_a[i] + wi_b[j]);
      smallest = sum < smallest ? sum : smallest;
    }
  }
  return smallest;
}

}  // namespace

syl_result syl(const double* a, const double* b, double* c, double* x, int n) {
  if (!factorise(a, ua, ta, wr_a, wi_a, n)) {
    return {syl_outcome::schur_a_failed, 0.0, 1.0};
  }
  if (!factorise(b, ub, tb, wr_b, wi_b, n)) {
    return {syl_outcome::schur_b_failed, 0.0, 1.0};
  }
  const double eigenvalue_sum = smallest_eigenvalue_sum(n);
  multiply("T", "N", ua, c, w, n);  // w := Uᵀ·C
  multiply("N", "N", w, ub, c, n);  // C := Uᵀ·C·V

  const int isgn = 1;
  double scale = 1.0;
  int info = 0;
  dtrsyl_("N", "N", &isgn, &n, &n, ta, &n, tb, &n, c, &n, &scale, &info, 1, 1);

  // dtrsyl keeps |Y| below about 2^970/n² by its scale factor, so U·Y·Vᵀ
  // (at most n times larger) overflows only where Y already has.
  multiply("N", "N", ua, c, x, n);  // X := U·Y
  multiply("N", "T", x, ub, w, n);  // w := U·Y·Vᵀ
  dlacpy_("A", &n, &n, w, &n, x, &n, 1);
  return {info == 0 ? syl_outcome::solved : syl_outcome::perturbed, eigenvalue_sum, scale};
}

}  // namespace kestrun::gateway
