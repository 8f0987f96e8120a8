// The Sylvester solver syl: sequences the LAPACK and BLAS calls of the Schur method.
#include "gateway/syl.h"

#include "gateway/lapack.h"

namespace kestrun::gateway {
namespace {

// The scratch that both Schur factorisations share.
struct schur_scratch {
  double* tau;   // n − 1 reflector factors
  double* work;  // 2n workspace
  double* wr;    // n eigenvalue real parts, never read
  double* wi;    // n eigenvalue imaginary parts, never read
};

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

// q := Schur vectors and t := real Schur form of the n-by-n `m`.
// Returns false when the Schur iteration did not converge.
bool factorise(const double* m, double* q, double* t, int n, const schur_scratch& s) {
  const int ilo = 1;
  const int ihi = n;
  const int lwork = 2 * n;
  int info = 0;
  dlacpy_("A", &n, &n, m, &n, q, &n, 1);
  dgehrd_(&n, &ilo, &ihi, q, &n, s.tau, s.work, &lwork, &info);
  copy_hessenberg_part(q, t, n);
  dorghr_(&n, &ilo, &ihi, q, &n, s.tau, s.work, &lwork, &info);
  dhseqr_("S", "V", &n, &ilo, &ihi, t, &n, s.wr, s.wi, q, &n, s.work, &lwork, &info, 1, 1);
  return info == 0;
}

// out := op(left)·op(right) for n-by-n matrices.
void multiply(const char* op_left, const char* op_right, const double* left, const double* right,
              double* out, int n) {
  const double one = 1.0;
  const double zero = 0.0;
  dgemm_(op_left, op_right, &n, &n, &n, &one, left, &n, right, &n, &zero, out, &n, 1, 1);
}

void divide_all(double* m, int count, double divisor) {
  for (int k = 0; k < count; ++k) {
    m[k] /= divisor;
  }
}

}  // namespace

syl_outcome syl(const double* a, const double* b, double* c, double* x, int n) {
  const int nn = n * n;
  // Sized from the order; exists for this call only (GCC's variable-length array).
  double scratch[5 * nn + 5 * n - 1];
  double* const ua = scratch;
  double* const ta = ua + nn;
  double* const ub = ta + nn;
  double* const tb = ub + nn;
  double* const w = tb + nn;
  double* const tau = w + nn;          // n − 1 elements
  double* const work = tau + (n - 1);  // 2n
  double* const wr = work + (n + n);   // n
  double* const wi = wr + n;           // n, up to the end of the scratch
  const schur_scratch shared{tau, work, wr, wi};

  if (!factorise(a, ua, ta, n, shared)) {
    return syl_outcome::schur_a_failed;
  }
  if (!factorise(b, ub, tb, n, shared)) {
    return syl_outcome::schur_b_failed;
  }
  multiply("T", "N", ua, c, w, n);  // w := Uᵀ·C
  multiply("N", "N", w, ub, c, n);  // C := Uᵀ·C·V

  const int isgn = 1;
  double scale = 1.0;
  int info = 0;
  dtrsyl_("N", "N", &isgn, &n, &n, ta, &n, tb, &n, c, &n, &scale, &info, 1, 1);
  if (scale <= 0.0) {
    return syl_outcome::solution_overflow;
  }
  if (scale < 1.0) {
    divide_all(c, nn, scale);  // dtrsyl solved for scale·C
  }

  multiply("N", "N", ua, c, x, n);  // X := U·Y
  multiply("N", "T", x, ub, w, n);  // w := U·Y·Vᵀ
  dlacpy_("A", &n, &n, w, &n, x, &n, 1);
  return info == 0 ? syl_outcome::solved : syl_outcome::perturbed;
}

}  // namespace kestrun::gateway
