/* A C caller of the installed C interface <kestrun/level2_cblas.h>: a
   row-major product, its column-major twin, a row-major triangular solve and
   a call with an invalid layout, which must leave y alone. Exit status 0 when
   every result is exact. */
#include <kestrun/level2_cblas.h>

#include <stdio.h>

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
  /* A = [1 2 3; 4 5 6] by rows (lda 3) and by columns (lda 2). */
  const float a_rows[] = {1, 2, 3, 4, 5, 6};
  const float a_columns[] = {1, 4, 2, 5, 3, 6};
  const float x[] = {1, -1, 2};
  const float y_expected[] = {2 * 5 + 1, 2 * 11 + 1};

  float y[] = {1, 1};
  kestrun_cblas_sgemv(kestrun_cblas_row_major, kestrun_cblas_no_trans, 2, 3, 2.0f, a_rows, 3, x, 1,
                      1.0f, y, 1);
  expect("row-major sgemv", y, y_expected, 2);

  float y_columns[] = {1, 1};
  kestrun_cblas_sgemv(kestrun_cblas_col_major, kestrun_cblas_no_trans, 2, 3, 2.0f, a_columns, 2, x,
                      1, 1.0f, y_columns, 1);
  expect("column-major sgemv", y_columns, y_expected, 2);

  /* Lower triangular L = [2 0; 1 4] by rows; solve L*v = (2, 9): v = (1, 2). */
  const float l_rows[] = {2, -99, 1, 4};
  float v[] = {2, 9};
  const float v_expected[] = {1, 2};
  kestrun_cblas_strsv(kestrun_cblas_row_major, kestrun_cblas_lower, kestrun_cblas_no_trans,
                      kestrun_cblas_non_unit, 2, l_rows, 2, v, 1);
  expect("row-major strsv", v, v_expected, 2);

  /* An invalid layout: no effect, nothing reported. */
  float untouched[] = {7, 8};
  const float untouched_expected[] = {7, 8};
  kestrun_cblas_sgemv((kestrun_cblas_layout)0, kestrun_cblas_no_trans, 2, 3, 2.0f, a_rows, 3, x, 1,
                      0.0f, untouched, 1);
  expect("invalid layout", untouched, untouched_expected, 2);

  return failures == 0 ? 0 : 1;
}
