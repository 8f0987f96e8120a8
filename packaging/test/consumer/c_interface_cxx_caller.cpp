// A C++ caller of the installed C interface <kestrun/level2_cblas.h>: the
// enumerations' standard values, a row-major symmetric rank-two update of the
// upper triangle and a row-major packed product. Exit status 0 when every
// result is exact.
#include <kestrun/level2_cblas.h>

#include <cstdio>

static_assert(kestrun_cblas_row_major == 101 && kestrun_cblas_col_major == 102);
static_assert(kestrun_cblas_no_trans == 111 && kestrun_cblas_trans == 112 &&
              kestrun_cblas_conj_trans == 113);
static_assert(kestrun_cblas_upper == 121 && kestrun_cblas_lower == 122);
static_assert(kestrun_cblas_non_unit == 131 && kestrun_cblas_unit == 132);

namespace {

int failures = 0;

void expect(const char* what, const float* actual, const float* expected, int n) {
  for (int i = 0; i < n; ++i) {
    if (actual[i] < expected[i] || actual[i] > expected[i]) {
      std::printf("%s: element %d is %g, expected %g\n", what, i + 1, actual[i], expected[i]);
      ++failures;
    }
  }
}

}  // namespace

int main() {
  // A := x*y' + y*x' + A, upper triangle, row-major 2-by-2 (a21 untouched).
  const float x[] = {1, 2};
  const float y[] = {3, 4};
  float a[] = {0, 0, -99, 0};
  kestrun_cblas_ssyr2(kestrun_cblas_row_major, kestrun_cblas_upper, 2, 1.0f, x, 1, y, 1, a, 2);
  const float a_expected[] = {6, 10, -99, 16};
  expect("row-major ssyr2 U", a, a_expected, 4);

  // S = [2 1 0; 1 2 1; 0 1 2], upper triangle packed by rows: s11 s12 s13 s22 s23 s33.
  const float ap[] = {2, 1, 0, 2, 1, 2};
  const float v[] = {1, 1, 2};
  float w[] = {0, 0, 0};
  kestrun_cblas_sspmv(kestrun_cblas_row_major, kestrun_cblas_upper, 3, 1.0f, ap, v, 1, 0.0f, w, 1);
  const float w_expected[] = {3, 5, 5};
  expect("row-major sspmv U", w, w_expected, 3);

  return failures == 0 ? 0 : 1;
}
