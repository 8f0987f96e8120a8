## Every error of kestrun carries its identifier, as lasterror reports it,
## and warning ("off", "kestrun:nearlySingular") silences just the warning.
function check_identifiers ()
  A = [4 1 0; 0 5 1; 1 0 6];  B = [3 0 1; 1 2 0; 0 1 4];  C = ones (3);
  cases = {
    "kestrun:inputCount",        @() kestrun (A, B)
    "kestrun:outputCount",       @() two_results (A, B, C)
    "kestrun:orderAbove100",     @() kestrun (eye (101), eye (101), eye (101))
    "kestrun:notDouble",         @() kestrun (A, {1}, C)
    "kestrun:notFull",           @() kestrun (sparse (A), B, C)
    "kestrun:notReal",           @() kestrun (A, B, C + 1i)
    "kestrun:notTwoDimensional", @() kestrun (A, ones (3, 3, 2), C)
    "kestrun:notSquare",         @() kestrun (A(:, 1:2), B, C)
    "kestrun:sizeMismatch",      @() kestrun (A, B(1:2, :), C)
    "kestrun:nonFinite",         @() kestrun (A, B, [C(:, 1:2) [NaN; 1; 1]])
    "kestrun:solutionTooLarge",  @() kestrun (1e-200, 1e-200, 1e200)
  };
  for k = 1:rows (cases)
    lasterror ("reset");
    try
      X = cases{k, 2} ();
    catch
    end_try_catch
    reported = lasterror ();
    if (! strcmp (reported.identifier, cases{k, 1}))
      error ("expected identifier %s, got \"%s\" (%s)", cases{k, 1}, reported.identifier,
             reported.message);
    endif
  endfor

  lastwarn ("");
  X = kestrun (1, -1, 1);
  [~, identifier] = lastwarn ();
  assert (identifier, "kestrun:nearlySingular");
  warning ("off", "kestrun:nearlySingular");
  lastwarn ("");
  X = kestrun (1, -1, 1);
  assert (lastwarn (), "");
  printf ("identifiers: ok\n");
endfunction

function X = two_results (A, B, C)
  [X, Y] = kestrun (A, B, C);
endfunction
