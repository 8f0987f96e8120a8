## Compares kestrun (A, B, C) with Octave's sylvester (A, B, C) on random and
## structured equations of orders 1 to 100; raises an error on the first
## mismatch, an argument changed by the call, or an unexpected warning.
function check_against_sylvester ()
  rand ("seed", 42);
  randn ("seed", 42);
  compared = 0;
  for n = [1:12, 16, 20, 25, 31, 40, 50, 64, 75, 76, 90, 99, 100]
    for kind = {"random", "triangular", "diagonal", "rotations", "symmetric", "scaled"}
      [A, B, C] = equation (kind{1}, n);
      A0 = A + 0;  B0 = B + 0;  C0 = C + 0;   # copies in storage of their own

      lastwarn ("");
      X = kestrun (A, B, C);
      Y = sylvester (A, B, C);

      where = sprintf ("%s equation of order %d", kind{1}, n);
      if (! isequal (size (X), [n, n]) || ! isreal (X) || ! isa (X, "double"))
        error ("%s: result is not a real %d-by-%d double matrix", where, n, n);
      endif
      if (! isequal (A, A0) || ! isequal (B, B0) || ! isequal (C, C0))
        error ("%s: the call changed an argument", where);
      endif
      if (! isempty (lastwarn ()))
        error ("%s: unexpected warning: %s", where, lastwarn ());
      endif
      difference = norm (X - Y, "fro") / max (norm (Y, "fro"), realmin);
      residual = norm (A*X + X*B - C, "fro") ...
                 / ((norm (A, "fro") + norm (B, "fro")) * norm (X, "fro") + norm (C, "fro"));
      if (difference > 1e-9 || residual > 1e-14)
        error ("%s: differs from sylvester by %g (residual %g)", where, difference, residual);
      endif
      compared += 1;
    endfor
  endfor
  printf ("kestrun agrees with sylvester on %d equations\n", compared);
endfunction

## A, B, C of order n, well separated so that A*X + X*B = C is regular.
function [A, B, C] = equation (kind, n)
  shift = 2 * sqrt (n) + 1;
  switch (kind)
    case "random"
      A = randn (n) + shift * eye (n);
      B = randn (n) + shift * eye (n);
    case "triangular"
      A = triu (randn (n), 1) / sqrt (n) + diag (shift + rand (n, 1));
      B = tril (randn (n), -1) / sqrt (n) + diag (shift + rand (n, 1));
    case "diagonal"
      A = diag (1 + rand (n, 1));
      B = diag (2 + rand (n, 1));
    case "rotations"
      ## Block diagonal with 90-degree rotations scaled and shifted: 2x2
      ## blocks with complex eigenvalues in both Schur forms.
      A = kron (eye (ceil (n / 2)), [1 -2; 2 1]);
      B = kron (eye (ceil (n / 2)), [3 1; -1 3]);
      Q = orth (randn (size (A, 1)));
      A = Q * A * Q';  B = Q' * B * Q;
      A = A(1:n, 1:n) + shift * eye (n);  B = B(1:n, 1:n) + shift * eye (n);
    case "symmetric"
      A = randn (n);  A = A + A' + 4 * shift * eye (n);
      B = randn (n);  B = B + B' + 4 * shift * eye (n);
    case "scaled"
      A = 1e6 * (randn (n) + shift * eye (n));
      B = 1e6 * (randn (n) + shift * eye (n));
  endswitch
  C = randn (n);
endfunction
