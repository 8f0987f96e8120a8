// Kernels with one deliberate fault each, built on the plain kernels.
#include "blas2test/checkers/test/faulty_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "blas2test/checkers/test/plain_kernels.h"

namespace kestrun::blas2test::test {

namespace {

using level2::fortran_length;

// Each faulty kernel gets its correct part from this set. Passing the reference on requires
// plain_kernels() to refer to an object that outlives the call.
const kernel_set& plain() { return plain_kernels(); }

// Only upper case letters count as valid. Many of the faults below use these tests to strike on
// valid calls alone, so that a call with a bad argument behaves as the plain kernel does.
bool valid_trans(char c) { return c == 'N' || c == 'T' || c == 'C'; }
bool valid_uplo(char c) { return c == 'U' || c == 'L'; }

// Number of array positions a vector of length n with increment inc spans.
int extent(int n, int inc) { return n > 0 ? 1 + (n - 1) * std::abs(inc) : 0; }

// A read-only argument written anyway: the fault under test.
template <typename value>
value& overwrite(const value* argument) {
  // Writing through the cast is defined only if the object behind the pointer was not itself
  // declared const, so callers must pass modifiable variables and arrays.
  return *const_cast<value*>(argument);
}

// Steps by the absolute increment from the lowest position, which reaches the same positions as a
// walk with a negative increment: n = 3 and inc = -2 give 0, 2 and 4. Nothing happens for n of
// zero or less.
void scale(float* v, int n, int inc, float factor) {
  for (int i = 0; i < n; ++i) v[i * std::abs(inc)] *= factor;
}

// Element 1 of y computed with -alpha, the others right.
void sgemv_first_element(const char* trans, const int* m, const int* n, const float* alpha,
                         const float* a, const int* lda, const float* x, const int* incx,
                         const float* beta, float* y, const int* incy, fortran_length length) {
  const int leny = *trans == 'T' || *trans == 'C' ? *n : *m;
  // y is both input and output, so the copy must be taken before the first product overwrites it.
  // Both products then start from the same y.
  std::vector<float> other(y, y + extent(leny, *incy));
  const float negated = -*alpha;
  plain().sgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
  plain().sgemv(trans, m, n, &negated, a, lda, x, incx, beta, other.data(), incy, length);
  if (leny > 0) {
    // With a negative increment element 1 lies at the far end of the array: for leny = 3 and incy
    // = -2 it is at position 2 * 2 = 4. The last position belongs to the vector, so the index
    // stays inside the copy.
    const int first = *incy > 0 ? 0 : (leny - 1) * -*incy;
    y[first] = other[first];
  }
}

// y := beta*y done before the arguments are tested.
void sgemv_early_beta(const char* trans, const int* m, const int* n, const float* alpha,
                      const float* a, const int* lda, const float* x, const int* incx,
                      const float* beta, float* y, const int* incy, fortran_length length) {
  const int leny = *trans == 'T' || *trans == 'C' ? *n : *m;
  // After the scaling the plain kernel runs with beta = 1, so a valid call still ends up with
  // alpha*A*x + beta*y. The fault shows on a call with a bad argument, which comes back with y
  // already multiplied by beta.
  scale(y, leny, *incy, *beta);
  const float one = 1.0f;
  plain().sgemv(trans, m, n, alpha, a, lda, x, incx, &one, y, incy, length);
}

void sgbmv_incx(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
                const float* alpha, const float* a, const int* lda, const float* x, const int* incx,
                const float* beta, float* y, const int* incy, fortran_length length) {
  // The product is formed first, with the increment as given, so y comes out right and the changed
  // argument is the only trace. An increment that is 1 already hides the fault.
  plain().sgbmv(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, length);
  if (valid_trans(*trans) && *m > 0 && *n > 0 && *kl >= 0 && *ku >= 0 && *lda >= *kl + *ku + 1) {
    overwrite(incx) = 1;
  }
}

// An empty matrix does not count as valid, which keeps the stray writes away from calls with m or
// n of zero. The leading dimension is not looked at; sgbmv_band_position tests its own.
bool valid_general(char trans, int m, int n) { return valid_trans(trans) && m > 0 && n > 0; }

// After a right product, one stray write of 0.0 at offset `where(...)` from
// the start of y or A; valid calls only.
template <typename where>
void sgemv_stray(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
                 const int* lda, const float* x, const int* incx, const float* beta, float* y,
                 const int* incy, fortran_length length, bool into_a, where offset) {
  plain().sgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
  const int leny = *trans == 'T' || *trans == 'C' ? *n : *m;
  // The offset is counted from the pointer as passed, which is the lowest position whatever the
  // sign of the increment. It may lie outside the vector or matrix, so the caller's arrays need
  // room there, and the zero is visible only if another value stood in that place.
  if (valid_general(*trans, *m, *n)) {
    (into_a ? const_cast<float*>(a) : y)[offset(leny, *incy, *lda, *n)] = 0.0f;
  }
}

void sgemv_before_y(const char* trans, const int* m, const int* n, const float* alpha,
                    const float* a, const int* lda, const float* x, const int* incx,
                    const float* beta, float* y, const int* incy, fortran_length length) {
  sgemv_stray(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length, false,
              [](int, int, int, int) { return -1; });
}

// Into the gap after the first used position of y, when there is one.
void sgemv_gap_of_y(const char* trans, const int* m, const int* n, const float* alpha,
                    const float* a, const int* lda, const float* x, const int* incx,
                    const float* beta, float* y, const int* incy, fortran_length length) {
  plain().sgemv(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length);
  const int leny = *trans == 'T' || *trans == 'C' ? *n : *m;
  // With an increment of 2 or -2 the vector uses positions 0, 2, 4 and so on, and position 1 is
  // the first gap. For a single element position 1 would lie past the vector instead, hence leny >
  // 1.
  if (valid_general(*trans, *m, *n) && std::abs(*incy) == 2 && leny > 1) {
    y[1] = y[0];
  }
}

void sgemv_past_y(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
                  const int* lda, const float* x, const int* incx, const float* beta, float* y,
                  const int* incy, fortran_length length) {
  // The extent is also the index of the first position after the vector: leny = 3 and incy = -2
  // use positions 0 to 4, and the write goes to 5.
  sgemv_stray(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length, false,
              [](int leny, int inc, int, int) { return extent(leny, inc); });
}

void sgemv_past_a(const char* trans, const int* m, const int* n, const float* alpha, const float* a,
                  const int* lda, const float* x, const int* incx, const float* beta, float* y,
                  const int* incy, fortran_length length) {
  // Columns are stored one after another, lda positions each, so lda = 3 and n = 2 fill positions
  // 0 to 5 and the write goes to 6.
  sgemv_stray(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, length, true,
              [](int, int, int ld, int columns) { return ld * columns; });
}

// Position 0 of the band array is element (1 - KU, 1), which does not exist
// when KU > 0.
void sgbmv_band_position(const char* trans, const int* m, const int* n, const int* kl,
                         const int* ku, const float* alpha, const float* a, const int* lda,
                         const float* x, const int* incx, const float* beta, float* y,
                         const int* incy, fortran_length length) {
  plain().sgbmv(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy, length);
  // KU = 0 has to be excluded, since position 0 then holds the diagonal element (1, 1). With KU =
  // 1 that element is at position 1 and position 0 is free.
  if (valid_general(*trans, *m, *n) && *ku > 0 && *lda >= *kl + *ku + 1) {
    overwrite(&a[0]) = 0.0f;
  }
}

void ssymv_slash(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda,
                 const float* x, const int* incx, const float* beta, float* y, const int* incy,
                 fortran_length length) {
  // An option that should be refused leads to a full product, so y changes where it should have
  // stayed as it was. Other letters pass through unchanged.
  const char taken = *uplo == '/' ? 'U' : *uplo;
  plain().ssymv(&taken, n, alpha, a, lda, x, incx, beta, y, incy, length);
}

void ssbmv_unread_half(const char* uplo, const int* n, const int* k, const float* alpha,
                       const float* a, const int* lda, const float* x, const int* incx,
                       const float* beta, float* y, const int* incy, fortran_length length) {
  // A is altered only after the product, so y is right and the matrix alone gives the fault away.
  plain().ssbmv(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, length);
  if (*uplo == 'L' && *n > 0 && *k > 0 && *k < *n && *lda >= *k + 1) {
    overwrite(&a[*lda - 1]) += 1.0f;  // row lda of column 1: below the rows an "L" band uses
  }
}

void sspmv_as_upper(const char* uplo, const int* n, const float* alpha, const float* ap,
                    const float* x, const int* incx, const float* beta, float* y, const int* incy,
                    fortran_length length) {
  // For n = 2 both packed orders are the same for a symmetric matrix, so the fault shows from n =
  // 3 on: the third position holds a(3, 1) in the lower form but is read as a(2, 2).
  const char taken = *uplo == 'L' ? 'U' : *uplo;
  plain().sspmv(&taken, n, alpha, ap, x, incx, beta, y, incy, length);
}

void strmv_other_triangle(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* a, const int* lda, float* x, const int* incx,
                          fortran_length l1, fortran_length l2, fortran_length l3) {
  plain().strmv(uplo, trans, diag, n, a, lda, x, incx, l1, l2, l3);
  // Both targets need a second row and column, hence n of at least 2. With lda >= n the index lda
  // is the top of column 2 and index 1 the second row of column 1.
  if (valid_uplo(*uplo) && valid_trans(*trans) && (*diag == 'U' || *diag == 'N') && *n >= 2 &&
      *lda >= *n) {
    overwrite(&a[*uplo == 'L' ? *lda : 1]) += 1.0f;  // element (1, 2) or (2, 1)
  }
}

void stbmv_k(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
             const float* a, const int* lda, float* x, const int* incx, fortran_length l1,
             fortran_length l2, fortran_length l3) {
  plain().stbmv(uplo, trans, diag, n, k, a, lda, x, incx, l1, l2, l3);
  // The test reads k before the line below sets it to zero. A call with k = 0 runs the same way
  // but shows no change.
  if (valid_uplo(*uplo) && valid_trans(*trans) && (*diag == 'U' || *diag == 'N') && *n > 0 &&
      *k >= 0 && *lda >= *k + 1) {
    overwrite(k) = 0;
  }
}

// x doubled before the arguments are tested, halved again after a product.
void stpmv_early_scale(const char* uplo, const char* trans, const char* diag, const int* n,
                       const float* ap, float* x, const int* incx, fortran_length l1,
                       fortran_length l2, fortran_length l3) {
  scale(x, *n, *incx, 2.0f);
  // These early returns leave x doubled, which is the fault. For n of zero or less scale() has
  // done nothing, so x is unchanged there.
  if (!valid_uplo(*uplo) || !valid_trans(*trans) || !(*diag == 'U' || *diag == 'N') || *n <= 0) {
    return;
  }
  plain().stpmv(uplo, trans, diag, n, ap, x, incx, l1, l2, l3);
  // The product is linear in x, so halving the result undoes the doubling, and factors of 2 and
  // 0.5 add no rounding unless a value overflows or underflows.
  scale(x, *n, *incx, 0.5f);
}

void stbsv_unit(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
                const float* a, const int* lda, float* x, const int* incx, fortran_length l1,
                fortran_length l2, fortran_length l3) {
  // A non-unit solve is run as a unit one, so the stored diagonal is never divided by. "U" and
  // invalid letters go through as given.
  const char taken = *diag == 'N' ? 'U' : *diag;
  plain().stbsv(uplo, trans, &taken, n, k, a, lda, x, incx, l1, l2, l3);
}

void sger_last_column(const int* m, const int* n, const float* alpha, const float* x,
                      const int* incx, const float* y, const int* incy, float* a, const int* lda) {
  // For n = 3 columns 1 and 2 are updated and column 3 keeps its old values. A single column is
  // left in, so calls with n = 1 give the right result.
  const int columns = *n >= 2 ? *n - 1 : *n;
  plain().sger(m, &columns, alpha, x, incx, y, incy, a, lda);
}

// x scaled by alpha before the arguments are tested, restored after an update.
void sger_early_scale(const int* m, const int* n, const float* alpha, const float* x,
                      const int* incx, const float* y, const int* incy, float* a, const int* lda) {
  float* scratch = const_cast<float*>(x);
  // The factor alpha moves from the update into x, and the plain kernel then runs with alpha = 1.
  // With alpha = 2, x is doubled, used, and multiplied by 0.5 at the end; the early return below
  // skips that last step, and x comes back scaled.
  scale(scratch, *m, *incx, *alpha);
  if (*m <= 0 || *n <= 0 || *lda < *m) {
    return;
  }
  const float one = 1.0f;
  plain().sger(m, n, &one, x, incx, y, incy, a, lda);
  scale(scratch, *m, *incx, 1.0f / *alpha);
}

void sger_y_scaled(const int* m, const int* n, const float* alpha, const float* x, const int* incx,
                   const float* y, const int* incy, float* a, const int* lda) {
  plain().sger(m, n, alpha, x, incx, y, incy, a, lda);
  if (*m > 0 && *n > 0 && *lda >= *m) {
    // The update of A is finished by now, so the matrix is right and only y, an input, differs.
    scale(const_cast<float*>(y), *n, *incy, 2.0f);
  }
}

void ssyr_other_triangle(const char* uplo, const int* n, const float* alpha, const float* x,
                         const int* incx, float* a, const int* lda, fortran_length length) {
  plain().ssyr(uplo, n, alpha, x, incx, a, lda, length);
  // Unlike in strmv_other_triangle, A is the output here, so no const has to be cast away. What is
  // wrong is an element outside the triangle selected by uplo.
  if (valid_uplo(*uplo) && *n >= 2 && *lda >= *n) {
    a[*uplo == 'L' ? *lda : 1] += 1.0f;  // element (1, 2) or (2, 1)
  }
}

void sspr_as_upper(const char* uplo, const int* n, const float* alpha, const float* x,
                   const int* incx, float* ap, fortran_length length) {
  // As with sspmv_as_upper, n = 2 hides the fault. From n = 3 on the third packed position, a(3,
  // 1) in the lower form, receives the term of x(2)*x(2) instead of x(3)*x(1).
  const char taken = *uplo == 'L' ? 'U' : *uplo;
  plain().sspr(&taken, n, alpha, x, incx, ap, length);
}

void ssyr2_slash(const char* uplo, const int* n, const float* alpha, const float* x,
                 const int* incx, const float* y, const int* incy, float* a, const int* lda,
                 fortran_length length) {
  const char taken = *uplo == '/' ? 'L' : *uplo;
  plain().ssyr2(&taken, n, alpha, x, incx, y, incy, a, lda, length);
}

void sspr2_incy(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx,
                const float* y, const int* incy, float* ap, fortran_length length) {
  plain().sspr2(uplo, n, alpha, x, incx, y, incy, ap, length);
  if (valid_uplo(*uplo) && *n > 0) {
    // The sign changes after the update, so ap is right. An increment of zero would show nothing.
    overwrite(incy) = -*incy;
  }
}

// Invalid letters come back unchanged here and in the next function, so the kernels built on them
// treat a bad option just as the plain kernel does.
char other_uplo(char uplo) { return uplo == 'U' ? 'L' : uplo == 'L' ? 'U' : uplo; }
char unit_taken_as_non_unit(char diag) { return diag == 'U' ? 'N' : diag; }

void ssymv_other_triangle(const char* uplo, const int* n, const float* alpha, const float* a,
                          const int* lda, const float* x, const int* incx, const float* beta,
                          float* y, const int* incy, fortran_length length) {
  // If both triangles held the same symmetric matrix the result would be right. The fault shows
  // only when the triangle that must not be read holds other values.
  const char taken = other_uplo(*uplo);
  plain().ssymv(&taken, n, alpha, a, lda, x, incx, beta, y, incy, length);
}

void ssbmv_other_half(const char* uplo, const int* n, const int* k, const float* alpha,
                      const float* a, const int* lda, const float* x, const int* incx,
                      const float* beta, float* y, const int* incy, fortran_length length) {
  // The other half lies k rows further down (or up) in the band array.
  if (*uplo == 'U' || *uplo == 'L') {
    const char taken = other_uplo(*uplo);
    // The shift keeps the diagonal in place while the direction of reading turns round. With k = 1
    // and "U", a(1, 1) is at a[1]; a lower kernel given a + 1 finds it there too, then takes a(2,
    // 1) from a[2], a row the upper band does not use when lda is 3 or more.
    const float* shifted = *uplo == 'U' ? a + *k : a - *k;
    plain().ssbmv(&taken, n, k, alpha, shifted, lda, x, incx, beta, y, incy, length);
    return;
  }
  plain().ssbmv(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, length);
}

void strmv_unit_diagonal(const char* uplo, const char* trans, const char* diag, const int* n,
                         const float* a, const int* lda, float* x, const int* incx,
                         fortran_length l1, fortran_length l2, fortran_length l3) {
  // The stored diagonal is multiplied in although the caller declared it to be ones, so the fault
  // shows only if something other than 1 is stored there.
  const char taken = unit_taken_as_non_unit(*diag);
  plain().strmv(uplo, trans, &taken, n, a, lda, x, incx, l1, l2, l3);
}

void stbmv_unit_diagonal(const char* uplo, const char* trans, const char* diag, const int* n,
                         const int* k, const float* a, const int* lda, float* x, const int* incx,
                         fortran_length l1, fortran_length l2, fortran_length l3) {
  const char taken = unit_taken_as_non_unit(*diag);
  plain().stbmv(uplo, trans, &taken, n, k, a, lda, x, incx, l1, l2, l3);
}

void stpsv_unit_diagonal(const char* uplo, const char* trans, const char* diag, const int* n,
                         const float* ap, float* x, const int* incx, fortran_length l1,
                         fortran_length l2, fortran_length l3) {
  // In a solve the stored diagonal is divided by, so a unit call goes wrong when that diagonal is
  // not 1.
  const char taken = unit_taken_as_non_unit(*diag);
  plain().stpsv(uplo, trans, &taken, n, ap, x, incx, l1, l2, l3);
}

// Element i (from 1) of a vector of length n with increment inc.
float& element(float* v, int i, int n, int inc) {
  // For n = 3 and inc = -2, element 1 is at position 4 and element 3 at position 0. The result is
  // a reference, so read_skipped_columns can write through it.
  return v[inc > 0 ? (i - 1) * inc : (n - i) * -inc];
}

// The copy is in element order whatever the increment, so index j - 1 always belongs to column j.
// It is empty for n of zero or less.
std::vector<float> elements(float* v, int n, int inc) {
  std::vector<float> out;
  for (int i = 1; i <= n; ++i) out.push_back(element(v, i, n, inc));
  return out;
}

// A valid call in one of the column forms (TRANS "N").
bool column_form(const char* uplo, const char* trans, const char* diag, int n) {
  return valid_uplo(*uplo) && *trans == 'N' && (*diag == 'U' || *diag == 'N') && n > 0;
}

// What a triangular kernel that reads the column of a zero x element instead
// of skipping it adds to its result: 0*a(i, j) to x(i) for every element of
// column j in the triangle (at most `reach` rows from the diagonal, the
// diagonal included unless unit), for each j whose element of `reached` is
// zero. Nothing, for finite elements; the NaN or infinity of a poisoned one.
template <typename element_of>
void read_skipped_columns(char uplo, char diag, int n, int reach, const std::vector<float>& reached,
                          element_of stored, float* x, int incx) {
  const bool up = uplo == 'U';
  for (int j = 1; j <= n; ++j) {
    // The classification matches both +0 and -0.
    if (std::fpclassify(reached[j - 1]) != FP_ZERO) continue;
    // The rows are cut at the band and at the edge of the matrix. With n = 4, reach = 1 and j = 3
    // they are 2 to 3 for "U" and 3 to 4 for "L"; a reach of n covers the full triangle.
    for (int i = up ? std::max(1, j - reach) : j; i <= (up ? j : std::min(n, j + reach)); ++i) {
      if (i == j && diag == 'U') continue;
      float& xi = element(x, i, n, incx);
      // Zero times NaN and zero times infinity are both NaN, so one poisoned element in a skipped
      // column makes x(i) NaN.
      xi = xi + reached[j - 1] * stored(i, j);
    }
  }
}

// A product reaches column j with x(j) as it was given.
void strmv_skipped_column(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* a, const int* lda, float* x, const int* incx,
                          fortran_length l1, fortran_length l2, fortran_length l3) {
  // The values must be saved before the product, which overwrites x and could turn a zero element
  // into a nonzero one or the reverse.
  const std::vector<float> given = elements(x, *n, *incx);
  plain().strmv(uplo, trans, diag, n, a, lda, x, incx, l1, l2, l3);
  if (column_form(uplo, trans, diag, *n) && *lda >= *n) {
    const int ld = *lda;
    read_skipped_columns(
        *uplo, *diag, *n, *n, given, [&](int i, int j) { return a[(j - 1) * ld + i - 1]; }, x,
        *incx);
  }
}

void stpmv_skipped_column(const char* uplo, const char* trans, const char* diag, const int* n,
                          const float* ap, float* x, const int* incx, fortran_length l1,
                          fortran_length l2, fortran_length l3) {
  const std::vector<float> given = elements(x, *n, *incx);
  plain().stpmv(uplo, trans, diag, n, ap, x, incx, l1, l2, l3);
  if (column_form(uplo, trans, diag, *n)) {
    const bool up = *uplo == 'U';
    const int order = *n;
    read_skipped_columns(
        *uplo, *diag, order, order, given,
        [&](int i, int j) {
          // Upper columns hold 1, 2, 3 elements and so on, which puts (1, 3) at 1 + 3 - 1 = 3.
          // Lower columns get shorter instead: for order 3, (2, 2) is at 2 + 1 * 4 / 2 - 1 = 3,
          // right after the three elements of column 1.
          return ap[up ? i + j * (j - 1) / 2 - 1 : i + (j - 1) * (2 * order - j) / 2 - 1];
        },
        x, *incx);
  }
}

// A solve skips the columns of the solution elements that are zero.
void stbsv_skipped_column(const char* uplo, const char* trans, const char* diag, const int* n,
                          const int* k, const float* a, const int* lda, float* x, const int* incx,
                          fortran_length l1, fortran_length l2, fortran_length l3) {
  plain().stbsv(uplo, trans, diag, n, k, a, lda, x, incx, l1, l2, l3);
  if (column_form(uplo, trans, diag, *n) && *k >= 0 && *lda >= *k + 1) {
    const int ld = *lda, width = *k;
    const bool up = *uplo == 'U';
    // The elements are taken after the solve, unlike in the two products above, because the
    // solution decides which columns are skipped. They are a copy, so later changes to x do not
    // affect which columns count as zero.
    read_skipped_columns(
        *uplo, *diag, *n, width, elements(x, *n, *incx),
        [&](int i, int j) { return a[(j - 1) * ld + (up ? width : 0) + i - j]; }, x, *incx);
  }
}

void sger_zero_increments(const int* m, const int* n, const float* alpha, const float* x,
                          const int* incx, const float* y, const int* incy, float* a,
                          const int* lda) {
  // The call ends before the update, so A stays as it was when either increment is zero. Other
  // calls go straight to the plain kernel.
  if (*incx == 0 || *incy == 0) {
    return;
  }
  plain().sger(m, n, alpha, x, incx, y, incy, a, lda);
}

void sspr2_lower_case(const char* uplo, const int* n, const float* alpha, const float* x,
                      const int* incx, const float* y, const int* incy, float* ap,
                      fortran_length length) {
  // A lower case option is turned into its upper case letter and the update is carried out, so ap
  // changes on a call that valid_uplo() would turn down.
  const char taken = *uplo == 'u' ? 'U' : *uplo == 'l' ? 'L' : *uplo;
  plain().sspr2(&taken, n, alpha, x, incx, y, incy, ap, length);
}

}  // namespace

// The functions above are local to this file and are reached from outside through these constants.
// A const object at namespace scope is itself local unless declared extern first, so a new one
// needs its declaration in the header. The pointer types make the compiler check each signature.
const level2::ssymv_fn ssymv_reads_other_triangle = ssymv_other_triangle;
const level2::ssbmv_fn ssbmv_reads_other_half_of_band = ssbmv_other_half;
const level2::strmv_fn strmv_reads_unit_diagonal = strmv_unit_diagonal;
const level2::stbmv_fn stbmv_reads_unit_diagonal = stbmv_unit_diagonal;
const level2::stpsv_fn stpsv_reads_unit_diagonal = stpsv_unit_diagonal;
const level2::strmv_fn strmv_reads_skipped_column = strmv_skipped_column;
const level2::stpmv_fn stpmv_reads_skipped_column = stpmv_skipped_column;
const level2::stbsv_fn stbsv_reads_skipped_column = stbsv_skipped_column;
const level2::sger_fn sger_rejects_zero_increments = sger_zero_increments;
const level2::sspr2_fn sspr2_accepts_lower_case = sspr2_lower_case;
const level2::sgemv_fn sgemv_first_element_alpha_negated = sgemv_first_element;
const level2::sgemv_fn sgemv_beta_pass_before_checks = sgemv_early_beta;
const level2::sgbmv_fn sgbmv_leaves_incx_at_one = sgbmv_incx;
const level2::sgemv_fn sgemv_writes_before_y = sgemv_before_y;
const level2::sgemv_fn sgemv_writes_gap_of_y = sgemv_gap_of_y;
const level2::sgemv_fn sgemv_writes_past_y = sgemv_past_y;
const level2::sgemv_fn sgemv_writes_past_a = sgemv_past_a;
const level2::sgbmv_fn sgbmv_writes_band_position_without_element = sgbmv_band_position;
const level2::ssymv_fn ssymv_slash_taken_as_upper = ssymv_slash;
const level2::ssbmv_fn ssbmv_writes_unread_half_of_band = ssbmv_unread_half;
const level2::sspmv_fn sspmv_lower_read_as_upper = sspmv_as_upper;
const level2::strmv_fn strmv_writes_unreferenced_triangle = strmv_other_triangle;
const level2::stbmv_fn stbmv_leaves_k_at_zero = stbmv_k;
const level2::stpmv_fn stpmv_scales_x_before_checks = stpmv_early_scale;
const level2::stbsv_fn stbsv_ignores_diagonal = stbsv_unit;
// The test of the loss cap relies on this fault giving a wrong result without changing an input,
// so that the failure is graded and not reported as a changed argument.
const level2::sger_fn sger_skips_last_column = sger_last_column;
const level2::sger_fn sger_scales_x_before_checks = sger_early_scale;
const level2::sger_fn sger_leaves_y_scaled = sger_y_scaled;
const level2::ssyr_fn ssyr_writes_other_triangle = ssyr_other_triangle;
const level2::sspr_fn sspr_lower_addressed_as_upper = sspr_as_upper;
const level2::ssyr2_fn ssyr2_slash_taken_as_lower = ssyr2_slash;
const level2::sspr2_fn sspr2_leaves_incy_negated = sspr2_incy;

}  // namespace kestrun::blas2test::test
