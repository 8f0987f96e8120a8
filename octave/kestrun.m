## -*- texinfo -*-
## @deftypefn {} {@var{X} =} kestrun (@var{A}, @var{B}, @var{C})
## Solve the real Sylvester equation A*X + X*B = C.
##
## @var{A}, @var{B} and @var{C} are real, full double matrices of the same
## order m, 0 <= m <= 100; @var{X} is the m-by-m solution, computed by the
## Schur method (LAPACK dgehrd, dorghr, dhseqr, dtrsyl and BLAS dgemm, no
## balancing).  Exactly three arguments and one result are required, so a
## statement call @code{kestrun (A, B, C);} is refused.  An empty A, B and C
## give an empty 0-by-0 @var{X}.
##
## When A and -B have equal or very close eigenvalues the equation is
## singular or nearly so: the result solves a slightly perturbed equation,
## may have very large elements, and a warning is raised.
##
## Errors: "Three input required.", "One output required.",
## "Matrix size must be <= 100.", and for an argument A, B or C that is
## not a real, full, two-dimensional double matrix of the right size, one
## naming it: "A must be a double matrix.", "A must be full, not sparse.",
## "A must be real, not complex.", "A must have 2 dimensions, not 3.",
## "A must be square, not 2-by-3.", "B must be 3-by-3, not 2-by-3.".
## A failed Schur factorisation (e.g. NaN elements) gives "The Schur
## factorisation of A did not converge." (or of B), and a solution beyond
## the double range "The solution is too large to represent in double
## precision.".
##
## Example:
## @example
## @group
## A = [1 0; 0 2];  B = [0 1; 0 0];  C = ones (2);
## X = kestrun (A, B, C)
## @result{} X = [1 0; 0.5 0.25]
## @end group
## @end example
## @seealso{sylvester, lyap}
## @end deftypefn

## This file carries the help text only; the function is the compiled
## module kestrun.mex beside it, which Octave prefers over this file.
function X = kestrun (A, B, C)
  error ("kestrun: the compiled module kestrun.mex was not found beside kestrun.m");
endfunction
