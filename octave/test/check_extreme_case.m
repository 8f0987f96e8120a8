## Runs the extreme equation `name` through kestrun and checks its answer:
## the expected X, error (message and identifier) or warning. The rows are
## those of host/test/extreme_cases_test.cpp; each runs in an octave-cli
## process of its own.
function check_extreme_case (name)
  switch (name)
    case "nan_scalar"
      expect_error (@() kestrun (NaN, 1, 1), "A must not contain NaN or Inf.", "kestrun:nonFinite");
    case "nan_triangular_2"
      expect_error (@() kestrun ([1 NaN; 0 1], eye (2), ones (2)), ...
                    "A must not contain NaN or Inf.", "kestrun:nonFinite");
    case "nan_triangular_100"
      A = triu (reshape (sin (1:10000), 100, 100)) + 4 * eye (100);
      A(4, 100) = NaN;
      expect_error (@() kestrun (A, eye (100), ones (100)), ...
                    "A must not contain NaN or Inf.", "kestrun:nonFinite");
    case "inf_in_a"
      expect_error (@() kestrun ([Inf 0; 0 1], [1 1; 0 1], ones (2)), ...
                    "A must not contain NaN or Inf.", "kestrun:nonFinite");
    case "inf_in_c"
      expect_error (@() kestrun (eye (5), eye (5), [Inf(5, 1) ones(5, 4)]), ...
                    "C must not contain NaN or Inf.", "kestrun:nonFinite");
    case "1e308"
      assert (solve_quietly (1e308, 1e308, 1e308), 0.5);
    case "magic_scaled"
      A = magic (4);  B = A' + eye (4);  C = reshape (1:16, 4, 4);  s = 1e-290;
      X = solve_quietly (s * A, s * B, s * C);
      assert (X, solve_quietly (A, B, C), 1e-12 * norm (X, "fro"));
    case "random_scaled_1e-285"
      randn ("seed", 3);
      for n = [3:12, 20:10:100]
        A = randn (n) + 2 * sqrt (n) * eye (n);  B = randn (n) + 2 * sqrt (n) * eye (n);
        C = randn (n);
        X = solve_quietly (1e-285 * A, 1e-285 * B, 1e-285 * C);
        assert (X, solve_quietly (A, B, C), 1e-12 * norm (X, "fro"));
      endfor
    case "c_4e307"
      n = 20;
      A = reshape (sin (1:400), n, n) + 3 * eye (n);
      B = reshape (cos (1:400), n, n) + 3 * eye (n);
      X = solve_quietly (A, B, 4e307 * ones (n));
      assert (all (isfinite (X(:))));
      assert (max (abs (X(:))), 2.7529e307, 1e-3 * 2.7529e307);
    case "solution_1e300"
      assert (solve_quietly (1, 1, 2e300), 1e300, 1e285);
    case "singular_sines"
      A = reshape (sin (1:9), 3, 3);
      expect_singular_warning (A, -A', ones (3));
    case "singular_every_order"
      rand ("seed", 7);
      for n = 1:100
        A = rand (n) - 0.5;
        expect_singular_warning (A, -A', ones (n));
      endfor
    case "too_large"
      expect_error (@() kestrun (1e-200, 1e-200, 1e200), ...
                    "The solution is too large to represent in double precision.", ...
                    "kestrun:solutionTooLarge");
    case "singular_triangular_3"
      ## The eigenvalues of A are well conditioned (about 1e4), yet X(1,1) came
      ## back near -1.2e15 without a warning.
      A = [1 100 100; 0 2 100; 0 0 3];
      expect_singular_warning (A, -A', ones (3));
    case "singular_triangular_11"
      randn ("state", 66);
      A = triu (randn (11));
      expect_singular_warning (A, -A', randn (11));
    case "singular_triangular_every_order"
      for seed = 1:5
        randn ("state", seed);
        for n = 1:100
          A = triu (randn (n));
          expect_singular_warning (A, -A', randn (n));
        endfor
      endfor
    case "singular_tiny_too_large"
      expect_warning_then_error (@() kestrun (1e-300, -1e-300, 1));
    case "singular_zero_too_large"
      expect_warning_then_error (@() kestrun (0, 0, 1e17));
    case "singular_jordan_too_large"
      J = 2 * eye (20) + diag (ones (19, 1), 1);
      expect_warning_then_error (@() kestrun (J, -J', ones (20)));
    case "graded_c"
      ## Each element of the exact C(i,j)/(a(i) + b(j)), as sylvester gives it.
      cases = {
        [1 2], [3 4], [1e160 1e-170; 1 1]
        [1 1], [0 0], [1e200 1e-200; 1 1]
        [1 2 3], [4 5 6], [1e300 1e-200 1; 1e-300 1e100 1e-250; 1e200 1e-100 1e250]
      };
      for k = 1:rows (cases)
        [a, b, C] = cases{k, :};
        X = solve_quietly (diag (a), diag (b), C);
        exact = C ./ (a' + b);
        assert (X, exact, -4 * eps);
        assert (X, sylvester (diag (a), diag (b), C), -4 * eps);
      endfor
    case "representable_1e308"
      ## X is about 1.5e308; its Schur-basis form U'*X*V has elements of 2.1e308.
      Q = [1 -1; 1 1] / sqrt (2);
      A = Q * diag ([1e-158 1e-150]) * Q';
      X = solve_quietly (A, zeros (2), 1.5e150 * ones (2));
      assert (all (isfinite (X(:))));
      assert (X, 1.5e308 * ones (2), -1e-6);
    otherwise
      error ("unknown case %s", name);
  endswitch
  printf ("%s: ok\n", name);
endfunction

## X = kestrun (A, B, C), which must raise no warning.
function X = solve_quietly (A, B, C)
  lastwarn ("");
  X = kestrun (A, B, C);
  assert (lastwarn (), "");
endfunction

function expect_singular_warning (A, B, C)
  lastwarn ("");
  X = kestrun (A, B, C);
  [text, identifier] = lastwarn ();
  assert (identifier, "kestrun:nearlySingular");
  assert (! isempty (strfind (text, "singular or nearly so")));
  assert (isequal (size (X), size (C)));
endfunction

## Calls `call`, a singular equation whose X is beyond the double range:
## the warning must come first, then the "too large" error; with the warning
## turned into an error, the call must end with the warning's identifier.
function expect_warning_then_error (call)
  lastwarn ("");
  expect_error (call, "The solution is too large to represent in double precision.", ...
                "kestrun:solutionTooLarge");
  [~, identifier] = lastwarn ();
  assert (identifier, "kestrun:nearlySingular");
  warning ("error", "kestrun:nearlySingular");
  unwind_protect
    try
      X = call ();
      error ("expected the warning as an error, but the call succeeded");
    catch failure
      assert (failure.identifier, "kestrun:nearlySingular");
    end_try_catch
  unwind_protect_cleanup
    warning ("on", "kestrun:nearlySingular");
  end_unwind_protect
endfunction

## Calls `call` for one result; its error must carry `text` and `identifier`.
function expect_error (call, text, identifier)
  try
    X = call ();
  catch failure
    assert (failure.message, ["kestrun: " text]);
    assert (failure.identifier, identifier);
    return;
  end_try_catch
  error ("expected \"%s\", but the call succeeded", text);
endfunction
