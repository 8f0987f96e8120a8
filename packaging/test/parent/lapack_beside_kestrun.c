/* A program linking kestrun's kernel library and LAPACK: LAPACK's
   double-precision routines must see their own case-folding option matcher
   (dlacpy_ with lower-case "l" and "u" copies one triangle), and the kernels
   must work through both of their interfaces. Exit status 0 when every
   result is right. */
#include <kestrun/level2.h>
#include <kestrun/level2_cblas.h>

#include <stddef.h>
#include <stdio.h>

void dlacpy_(const char* uplo, const int* m, const int* n, const double* a, const int* lda,
             double* b, const int* ldb, size_t uplo_len);

static int failures = 0;

static void expect(const char* what, double actual, double expected) {
  if (actual < expected || actual > expected) {
    printf("%s is %g, expected %g\n", what, actual, expected);
    ++failures;
  }
}

/* dlacpy_ of A = [1 3; 2 4] into a zero B with option `uplo`. */
static void copy_triangle(const char* uplo, double b[4]) {
  const int two = 2;
  const double a[] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    b[i] = 0;
  }
  dlacpy_(uplo, &two, &two, a, &two, b, &two, 1);
}

int main(void) {
  double b[4];
  copy_triangle("l", b);
  expect("dlacpy_(\"l\"): b11", b[0], 1);
  expect("dlacpy_(\"l\"): b21", b[1], 2);
  expect("dlacpy_(\"l\"): b12 (above the lower triangle)", b[2], 0);
  expect("dlacpy_(\"l\"): b22", b[3], 4);
  copy_triangle("u", b);
  expect("dlacpy_(\"u\"): b11", b[0], 1);
  expect("dlacpy_(\"u\"): b21 (below the upper triangle)", b[1], 0);
  expect("dlacpy_(\"u\"): b12", b[2], 3);
  expect("dlacpy_(\"u\"): b22", b[3], 4);

  /* The kernels: y := A*x through both interfaces, A = [1 3; 2 4]. */
  const int two = 2, one = 1;
  const float alpha = 1, beta = 0;
  const float a[] = {1, 2, 3, 4};
  const float x[] = {1, 1};
  float y[] = {0, 0};
  kestrun_sgemv_("N", &two, &two, &alpha, a, &two, x, &one, &beta, y, &one, 1);
  expect("kestrun_sgemv_ y1", y[0], 4);
  expect("kestrun_sgemv_ y2", y[1], 6);
  float z[] = {0, 0};
  kestrun_cblas_sgemv(kestrun_cblas_col_major, kestrun_cblas_trans, 2, 2, 1.0f, a, 2, x, 1, 0.0f, z,
                      1);
  expect("kestrun_cblas_sgemv T z1", z[0], 3);
  expect("kestrun_cblas_sgemv T z2", z[1], 7);

  return failures == 0 ? 0 : 1;
}
