/* A C caller of the installed kernels through <kestrun/level2.h>: a triangular
   product and the solve that undoes it. Also built with pkg-config. Exit
   status 0 when every result is exact. */
#include <kestrun/level2.h>

#include <stdio.h>

int main(void) {
  const int two = 2, one = 1;
  /* Upper triangular A = [2 1; 0 4], column-major with lda 2. */
  const float a[] = {2, -99, 1, 4};
  float x[] = {1, 2};

  kestrun_strmv_("U", "N", "N", &two, a, &two, x, &one, 1, 1, 1);
  const int product_ok = x[0] >= 4 && x[0] <= 4 && x[1] >= 8 && x[1] <= 8;
  kestrun_strsv_("U", "N", "N", &two, a, &two, x, &one, 1, 1, 1);
  const int solve_ok = x[0] >= 1 && x[0] <= 1 && x[1] >= 2 && x[1] <= 2;

  if (!product_ok || !solve_ok) {
    printf("strmv/strsv: x = (%g, %g), expected (1, 2) after (4, 8)\n", x[0], x[1]);
    return 1;
  }
  return 0;
}
