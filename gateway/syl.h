// The Sylvester solver syl: X with A·X + X·B = C by the Schur method.
#ifndef KESTRUN_GATEWAY_SYL_H
#define KESTRUN_GATEWAY_SYL_H

namespace kestrun::gateway {

// The largest order the solver takes (the size of its scratch and of the gateway's work matrices).
inline constexpr int max_order = 100;

// How a solve ended. Only `solved` and `perturbed` leave a result in X.
enum class syl_outcome {
  solved,          // X solves the equation (with C scaled by `scale`)
  perturbed,       // A and -B have equal or close eigenvalues: X is the solution of a
                   // slightly perturbed equation and may have very large elements
  schur_a_failed,  // the Schur iteration for A did not converge; X is not written
  schur_b_failed,  // the Schur iteration for B did not converge; X is not written
};

struct syl_result {
  syl_outcome outcome;
  // min over the eigenvalues λᵢ of A and μⱼ of B of |Re(λᵢ + μⱼ)| + |Im(λᵢ + μⱼ)|,
  // from the diagonal blocks of the Schur forms: 0 when the equation is
  // singular. 0 when a Schur iteration failed.
  double smallest_eigenvalue_sum;
  // LAPACK's scale factor, 0 <= scale <= 1: X solves A·X + X·B = scale·C.
  // Below 1 when the solution would otherwise have overflowed inside the
  // quasi-triangular solve; 0 when even the factor underflowed. 1 when a
  // Schur iteration failed.
  double scale;
};

// Solves A·X + X·B = C for real n-by-n A, B and C (Bartels–Stewart):
// A = U·T_A·Uᵀ and B = V·T_B·Vᵀ in real Schur form (no balancing), then
// T_A·Y + Y·T_B = Uᵀ·C·V, then X = U·Y·Vᵀ.
// All four matrices are stored column by column with leading dimension n.
// A and B are unchanged; C is overwritten with Y = Uᵀ·X·V. When LAPACK has to
// scale the right-hand side down to avoid overflow, X and Y solve the
// equation for scale·C (`syl_result::scale`); the caller undoes the factor,
// since X itself may be representable where Y/scale is not.
// Example: n = 1, A = [2], B = [3], C = [10] give X = [2], scale 1.
// Preconditions (not checked): 1 <= n <= 100; each array holds n·n
// elements; X overlaps none of A, B, C. The scratch is static, sized for
// n = 100: not reentrant.
syl_result syl(const double* a, const double* b, double* c, double* x, int n);

}  // namespace kestrun::gateway

#endif  // KESTRUN_GATEWAY_SYL_H
