## bench_kestrun: time per call of kestrun and of Octave's sylvester at orders
## 1, 10, 50 and 100, and their ratio (targets: <= 0.8 at orders 1 and 10,
## <= 1.05 at 50 and 100). Run with one BLAS thread:
##   OPENBLAS_NUM_THREADS=1 octave-cli --eval "addpath('build/dev/octave'); bench_kestrun"
## (the build copies this script beside kestrun.mex). Each figure is the
## best of 15 alternating batches of direct calls, each about 0.05 s.
function bench_kestrun ()
  randn ("seed", 1);
  printf ("order  kestrun (us)  sylvester (us)  kestrun/sylvester\n");
  for n = [1, 10, 50, 100]
    shift = 2 * sqrt (n) + 1;
    A = randn (n) + shift * eye (n);
    B = randn (n) + shift * eye (n);
    C = randn (n);
    tic ();
    X = sylvester (A, B, C);
    calls = max (1, round (0.05 / max (toc (), 1e-6)));
    best_kestrun = inf;
    best_sylvester = inf;
    for batch = 1:15
      tic ();
      for k = 1:calls
        X = kestrun (A, B, C);
      endfor
      best_kestrun = min (best_kestrun, toc () / calls);
      tic ();
      for k = 1:calls
        X = sylvester (A, B, C);
      endfor
      best_sylvester = min (best_sylvester, toc () / calls);
    endfor
    printf ("%5d  %12.2f  %14.2f  %17.3f\n", n, 1e6 * best_kestrun, 1e6 * best_sylvester,
            best_kestrun / best_sylvester);
  endfor
endfunction
