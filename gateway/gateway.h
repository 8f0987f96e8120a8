// The kestrun gateway: checks the call, marshals host arrays and runs syl.
#ifndef KESTRUN_GATEWAY_GATEWAY_H
#define KESTRUN_GATEWAY_GATEWAY_H

#include "gateway/host_api.h"
#include "gateway/syl.h"

namespace kestrun::gateway {

// One call of `X = kestrun(A, B, C)`: `results` has room for the handle of
// X, `arguments` holds `argument_count` handles. Every failed check raises
// a host error (which does not return) before any data is read, in this
// order: the counts ("Three input required.", "One output required."),
// then each of A, B and C must be a real, full, two-dimensional double
// array, then "Matrix size must be <= 100." for m = rows of A, then A must
// be square and B and C m-by-m; then A, B and C must hold no NaN or Inf.
// m = 0 gives an empty 0-by-0 X without solving. Every error carries an
// identifier "kestrun:<mnemonic>". Equations whose largest magnitudes lie
// outside the solver's safe ranges (element_range.h) are solved on copies
// scaled by the least powers of two that bring them inside. A singular or
// nearly singular equation gives the perturbed solution and the host
// warning "kestrun:nearlySingular" (near_singularity.h); a solution beyond
// the double range is an error, raised after that warning when both apply.
// Arguments are only read, never written.
// Not reentrant: the work matrices are static.
void solve_sylvester_call(host_int result_count, host_handle* results, host_int argument_count,
                          const host_handle* arguments);

}  // namespace kestrun::gateway

#endif  // KESTRUN_GATEWAY_GATEWAY_H
