/* A C program calling kernels of the drop-in library libkestrun-level2-dropin
   by their standard names, with its own prototypes: the Fortran names as many
   C wrappers call them, without the hidden string lengths (the kernels must
   still read the one-character options correctly), and the standard C
   interface's names with the standard enumeration values passed as int, as a
   program compiled against the standard header passes them. Exit status 0
   when every result is as expected. */
#include <stdio.h>

void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy);
void ssymv_(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy);
void sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap, const float* x,
            const int* incx, const float* beta, float* y, const int* incy);

void cblas_sgemv(int layout, int trans, int m, int n, float alpha, const float* a, int lda,
                 const float* x, int incx, float beta, float* y, int incy);
void cblas_strmv(int layout, int uplo, int trans, int diag, int n, const float* a, int lda,
                 float* x, int incx);

enum { row_major = 101, col_major = 102, no_trans = 111, upper = 121, non_unit = 131 };

static int failures = 0;

static void expect(const char* what, const float* actual, const float* expected, int n) {
  for (int i = 0; i < n; ++i) {
    /* Small integers: every result is exact. */
    if (actual[i] < expected[i] || actual[i] > expected[i]) {
      printf("%s: element %d is %g, expected %g\n", what, i + 1, actual[i], expected[i]);
      ++failures;
    }
  }
}

int main(void) {
  const int two = 2, three = 3, one = 1, minus_one = -1;
  const float alpha = 2.0f, beta = 1.0f, zero = 0.0f;
  /* A = [1 3 5; 2 4 6], column-major with lda 2. */
  const float a[] = {1, 2, 3, 4, 5, 6};
  const float x3[] = {1, 1, 2};
  const float x2[] = {1, -1};

  float y2[] = {1, 1};
  sgemv_("N", &two, &three, &alpha, a, &two, x3, &one, &beta, y2, &one);
  const float y2_expected[] = {2 * 14 + 1, 2 * 18 + 1};
  expect("sgemv N", y2, y2_expected, 2);

  float y3[] = {7, 7, 7};
  sgemv_("T", &two, &three, &alpha, a, &two, x2, &minus_one, &zero, y3, &one);
  /* incx = -1 stores x backwards: x(1) = -1, x(2) = 1. */
  const float y3_expected[] = {2, 2, 2};
  expect("sgemv T, incx -1", y3, y3_expected, 3);

  /* Symmetric S = [1 2; 2 5]: upper full storage (lda 2) and lower packed. */
  const float s_upper[] = {1, -99, 2, 5};
  const float s_lower_packed[] = {1, 2, 5};
  float y_full[] = {0, 0};
  float y_packed[] = {0, 0};
  ssymv_("U", &two, &alpha, s_upper, &two, x2, &one, &zero, y_full, &one);
  sspmv_("L", &two, &alpha, s_lower_packed, x2, &one, &zero, y_packed, &one);
  const float s_expected[] = {-2, -6};
  expect("ssymv U", y_full, s_expected, 2);
  expect("sspmv L", y_packed, s_expected, 2);

  /* Lower-case options are invalid: nothing changes. */
  float y_untouched[] = {3, 4};
  sgemv_("n", &two, &three, &alpha, a, &two, x3, &one, &beta, y_untouched, &one);
  const float untouched_expected[] = {3, 4};
  expect("sgemv n (invalid)", y_untouched, untouched_expected, 2);

  /* The C interface: A by rows (lda 3) gives the product of sgemv N above. */
  const float a_rows[] = {1, 3, 5, 2, 4, 6};
  float y_rows[] = {1, 1};
  cblas_sgemv(row_major, no_trans, 2, 3, alpha, a_rows, 3, x3, 1, beta, y_rows, 1);
  expect("cblas_sgemv row-major", y_rows, y2_expected, 2);
  float y_columns[] = {1, 1};
  cblas_sgemv(col_major, no_trans, 2, 3, alpha, a, 2, x3, 1, beta, y_columns, 1);
  expect("cblas_sgemv column-major", y_columns, y2_expected, 2);

  /* Upper triangular U = [2 1; 0 3] by rows; x := U*x. */
  const float u_rows[] = {2, 1, -99, 3};
  float v[] = {1, 1};
  const float v_expected[] = {3, 3};
  cblas_strmv(row_major, upper, no_trans, non_unit, 2, u_rows, 2, v, 1);
  expect("cblas_strmv row-major", v, v_expected, 2);

  /* An invalid layout: no effect. */
  float y_invalid[] = {3, 4};
  cblas_sgemv(0, no_trans, 2, 3, alpha, a, 2, x3, 1, beta, y_invalid, 1);
  expect("cblas_sgemv layout 0 (invalid)", y_invalid, untouched_expected, 2);

  return failures == 0 ? 0 : 1;
}
