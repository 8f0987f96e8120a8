## Calls kestrun in the way named by `name` and checks that it is refused
## with the expected message (or, for the accepted edge cases, what it
## returns). Each case runs in an octave-cli process of its own, so that a
## crash of the process shows as a failed test.
function check_hostile_argument (name)
  A = [4 1 0; 0 5 1; 1 0 6];  B = [3 0 1; 1 2 0; 0 1 4];  C = ones (3);
  switch (name)
    case "function_handle"
      expect_error (@() kestrun (@sin, B, C), "A must be a double matrix.");
    case "cell"
      expect_error (@() kestrun (A, {1, 2; 3, 4}, C), "B must be a double matrix.");
    case "struct"
      expect_error (@() kestrun (A, B, struct ("a", 1)), "C must be a double matrix.");
    case "int32"
      expect_error (@() kestrun (int32 (A), B, C), "A must be a double matrix.");
    case "single"
      expect_error (@() kestrun (A, single (B), C), "B must be a double matrix.");
    case "logical"
      expect_error (@() kestrun (A, B, true (3)), "C must be a double matrix.");
    case "char"
      expect_error (@() kestrun ("abc", B, C), "A must be a double matrix.");
    case "complex"
      expect_error (@() kestrun (A, B, C + 1i), "C must be real, not complex.");
    case "sparse"
      expect_error (@() kestrun (sparse (A), B, C), "A must be full, not sparse.");
    case "three_dimensional"
      expect_error (@() kestrun (A, ones (3, 3, 2), C), "B must have 2 dimensions, not 3.");
    case "not_square"
      expect_error (@() kestrun (A(:, 1:2), B, C), "A must be square, not 3-by-2.");
    case "wrong_size"
      expect_error (@() kestrun (A, B(1:2, :), C), "B must be 3-by-3, not 2-by-3.");
    case "too_large"
      expect_error (@() kestrun (eye (101), eye (101), eye (101)), "Matrix size must be <= 100.");
    case "two_arguments"
      expect_error (@() kestrun (A, B), "Three input required.");
    case "four_arguments"
      expect_error (@() kestrun (A, B, C, C), "Three input required.");
    case "no_arguments"
      expect_error (@() kestrun (), "Three input required.");
    case "two_results"
      expect_error (@() two_results (A, B, C), "One output required.");
    case "statement_call"
      expect_error (@() statement_call (A, B, C), "One output required.");
    case "empty"
      X = kestrun ([], [], []);
      assert (size (X), [0, 0]);
    case "diagonal_type"
      ## eye () makes Octave's diagonal-matrix type, which holds no full data.
      assert (kestrun (eye (3), 2 * eye (3), ones (3)), ones (3) / 3, 4 * eps);
    case "order_one"
      assert (kestrun (2, 3, 10), 2, 4 * eps);
    case "singular_warns"
      lastwarn ("");
      X = kestrun (1, -1, 1);
      assert (! isempty (strfind (lastwarn (), "singular")));
      assert (isreal (X) && isequal (size (X), [1, 1]));
    case "help"
      text = evalc ("help kestrun");
      assert (! isempty (strfind (text, "A*X + X*B = C")));
    otherwise
      error ("unknown case %s", name);
  endswitch
  printf ("%s: ok\n", name);
endfunction

## Calls `call` for one result and checks its error message.
function expect_error (call, expected)
  try
    X = call ();
  catch failure
    if (isempty (strfind (failure.message, expected)))
      error ("expected \"%s\", got \"%s\"", expected, failure.message);
    endif
    return;
  end_try_catch
  error ("expected \"%s\", but the call succeeded", expected);
endfunction

function X = two_results (A, B, C)
  [X, Y] = kestrun (A, B, C);
endfunction

function X = statement_call (A, B, C)
  kestrun (A, B, C);
  X = [];
endfunction
