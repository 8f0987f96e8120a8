// The relative residual of a solution of the Sylvester equation A·X + X·B = C.
#ifndef KESTRUN_HOST_CLI_RESIDUAL_H
#define KESTRUN_HOST_CLI_RESIDUAL_H

#include "host/api/host_array.h"

namespace kestrun::host {

// ‖A·X + X·B − C‖_F / ((‖A‖_F + ‖B‖_F)·‖X‖_F + ‖C‖_F), Frobenius norms, for
// m-by-m double matrices; 0 when the denominator is 0 (all four are zero,
// or m = 0); NaN when any element is NaN or infinite. Computed on copies
// scaled by powers of two, so that it neither overflows nor underflows for
// any finite elements (X near 1e300 or 1e-300 included). Of the order of the machine epsilon
// (1.1e-16) times a modest factor for a backward-stable solve. Example: A = [2], B = [3], C = [10],
// X = [2] give 0.
double relative_residual(const host_array& a, const host_array& b, const host_array& c,
                         const host_array& x);

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_CLI_RESIDUAL_H
