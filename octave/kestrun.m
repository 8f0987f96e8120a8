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
## Elements far from 1 in magnitude (A and B largest outside
## [2^-500, 2^500), C near the ends of the double range) are scaled by the
## least powers of two that make the solve safe, and the scale is undone on
## @var{X}, so 1e-290 or 1e308 are solved as accurately as ordinary data and
## a graded C keeps its small elements.  Any @var{X} that double precision
## can hold is returned.
##
## When A and -B have equal or very close eigenvalues the equation is
## singular or nearly so: the result solves a slightly perturbed equation,
## may have very large elements, and the warning kestrun:nearlySingular is
## raised (silence it with @code{warning ("off", "kestrun:nearlySingular")}).
## It is raised when LAPACK perturbs the equation, when an eigenvalue
## lambda of A and one mu of B have
## abs (real (lambda + mu)) + abs (imag (lambda + mu)) <= 8*m*eps*(|A| + |B|),
## and when m*eps*|X|*(|A| + |B|)/|C| >= 1 (no digit of X can be trusted),
## |M| being the power of two just above max (abs (M(:))).  When X is also
## beyond the double range, the warning comes before the error.
##
## Errors: "Three input required.", "One output required.",
## "Matrix size must be <= 100.", and for an argument A, B or C that is
## not a real, full, two-dimensional double matrix of the right size, one
## naming it: "A must be a double matrix.", "A must be full, not sparse.",
## "A must be real, not complex.", "A must have 2 dimensions, not 3.",
## "A must be square, not 2-by-3.", "B must be 3-by-3, not 2-by-3.",
## "A must not contain NaN or Inf.".  A failed Schur factorisation gives
## "The Schur factorisation of A did not converge." (or of B), and a
## solution beyond the double range "The solution is too large to
## represent in double precision.".  Every error carries an identifier
## kestrun:<mnemonic> (see @code{lasterror}): kestrun:inputCount,
## kestrun:outputCount, kestrun:orderAbove100, kestrun:notDouble,
## kestrun:notFull, kestrun:notReal, kestrun:notTwoDimensional,
## kestrun:notSquare, kestrun:sizeMismatch, kestrun:nonFinite,
## kestrun:schurNotConverged, kestrun:solutionTooLarge.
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

## This file carries the help text and the tests (run by `test kestrun`); the
## function is the compiled module kestrun.mex, which Octave prefers over this
## file when it stands beside it or, in the installed package, ahead of it.
function X = kestrun (A, B, C)
  error ("kestrun: the compiled module kestrun.mex was not found on the path");
endfunction

%!test
%! X = kestrun ([1 0; 0 2], [0 1; 0 0], ones (2));
%! assert (X, [1 0; 0.5 0.25], 1e-15);

%!test
%! rand ("seed", 7);
%! for m = [1 10 100]
%!   A = rand (m) + m * eye (m);  B = rand (m);  C = rand (m);
%!   X = kestrun (A, B, C);
%!   assert (size (X), [m m]);
%!   assert (norm (A*X + X*B - C, "fro") / norm (C, "fro") < 1e-13);
%! endfor

%!assert (kestrun ([], [], []), zeros (0, 0))

%!warning <equal or very close eigenvalues> X = kestrun (1, -1, 1);
%!warning <equal or very close eigenvalues>
%! A = [1 100 100; 0 2 100; 0 0 3];
%! X = kestrun (A, -A', ones (3));

%!assert (kestrun (diag ([1 2]), diag ([3 4]), [1e160 1e-170; 1 1]),
%!        [1e160/4 1e-170/5; 1/5 1/6], -4 * eps)

%!error <Three input required.> X = kestrun (1, 1)
%!error <One output required.> kestrun (1, 1, 1)
%!error <Matrix size must be> X = kestrun (zeros (101), zeros (101), zeros (101))
%!error <A must be a double matrix.> X = kestrun (int32 (1), 1, 1)
%!error <B must be 2-by-2, not 1-by-1.> X = kestrun (eye (2), 1, eye (2))
