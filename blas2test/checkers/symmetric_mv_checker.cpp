// schck2: the symmetric matrix-vector checker, for ssymv (3), ssbmv (4) and
// sspmv (5).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blas2test/checkers.h"
#include "blas2test/checkers/checker_protocol.h"
#include "blas2test/checkers/record_format.h"
#include "blas2test/checkers/shaping.h"
#include "blas2test/single_rounding.h"
#include <kestrun/level2_storage_forms.h>

namespace kestrun::blas2test {

namespace {

using namespace internal;

// Checks one of three symmetric matrix-vector kernels by walking a grid of increments, orders and
// options and handing each case to a checker_run. The family object supplies the kernel-specific
// parts: it derives sizes and storage layout, makes the generated square matrix symmetric, calls
// the kernel, and grades y against a result recomputed from the copies. begin must come before the
// first case and finish after the last of the fixed grid, with the further grid after that. A
// false run_case ends the checker at once with the verdict reached so far.
constexpr std::array<int, 4> inc{-2, -1, 1, 2};
// Read with the same index as INCX, so the two are not crossed: in the fixed grid INCX = -2 comes
// with alpha -1 and INCX = -1 with alpha 2.
constexpr std::array<float, 4> alf{-1.0f, 2.0f, 0.3f, 1.0f};
// Paired with INCY in the same way; beta 0 comes with INCY = -1.
constexpr std::array<float, 4> bet{-1.0f, 0.0f, 0.3f, 1.0f};
// Order 0 serves as invalid input. With 16 increment pairs and 3 options the grid has 288 cases,
// 16 * 5 * 2 = 160 of them valid.
constexpr std::array<int, 6> idim{1, 2, 4, 8, 64, 0};
constexpr std::array<char, 3> ich{'L', 'U', '/'};

using storage = level2::storage_form;

// Kernel parameter order: the position in the list is the argument number in the records, so y,
// ninth here, is reported as ARGUMENT 9.
constexpr std::array<argument, 10> ssymv_arguments{
    argument::uplo, argument::n,    argument::alpha, argument::matrix, argument::lda,
    argument::x,    argument::incx, argument::beta,  argument::y,      argument::incy};
constexpr std::array<argument, 11> ssbmv_arguments{
    argument::uplo,   argument::n,   argument::k,   argument::alpha,
    argument::matrix, argument::lda, argument::x,   argument::incx,
    argument::beta,   argument::y,   argument::incy};
constexpr std::array<argument, 9> sspmv_arguments{argument::uplo,   argument::n, argument::alpha,
                                                  argument::matrix, argument::x, argument::incx,
                                                  argument::beta,   argument::y, argument::incy};

class symmetric_mv_family final : public case_family {
 public:
  explicit symmetric_mv_family(storage kind) : kind_(kind) {}

  bool prepare(case_values& v, case_shape& shape) const override {
    v.lda = std::max(v.n, 1) + v.lda_excess;
    // K reaches a kernel only for band storage; for the other two kinds it is n - 1, held at 0 or
    // above, and appears in the record lines.
    v.k = kind_ == storage::band ? band_width(v.n) : std::max(v.n - 1, 0);
    matrix_layout& layout = shape.matrix;
    layout.rows = v.n;
    layout.cols = v.n;
    layout.lda = v.lda;
    if (kind_ == storage::band) {
      // Both halves of the band are stored; with "L" the upper half lands
      // below the rows the kernel reads, in the preceding column.
      layout.kind = matrix_layout::scheme::band;
      layout.lower = v.k;
      layout.upper = v.k;
      // Element (i, j) sits in row diagonal_row + i - j of column j, rows counted from 0. For n =
      // 8 and k = 2, a(1, 3) with 'U' is in row 0 and a(3, 1) with 'L' in row 2.
      layout.diagonal_row = v.uplo == 'U' ? v.k : 0;
      shape.least_lda = v.k + 1;
    } else if (kind_ == storage::packed) {
      layout.kind = matrix_layout::scheme::packed;
      layout.packed_upper = v.uplo == 'U';
    }
    shape.x_length = v.n;
    shape.y_length = v.n;
    shape.has_y = true;
    // Order 0 generates no data and is invalid. '/' with a positive order is invalid too but does
    // get data, so a kernel that computes in spite of the bad option shows up as a change to y.
    shape.generate = v.n > 0;
    shape.invalid = !shape.generate || v.uplo == '/';
    return true;
  }

  std::span<const argument> arguments() const override {
    switch (kind_) {
      case storage::band:
        return ssbmv_arguments;
      case storage::packed:
        return sspmv_arguments;
      case storage::full:
        break;
    }
    return ssymv_arguments;
  }
  argument output() const override { return argument::y; }

  void snapshot_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" TESTS ACTIVE WITH OPTION = ", char_field(v.uplo)}));
    files.write_line(unit, concatenate({" N = ", integer_field(v.n, 4)}));
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2),
                                        ", INCY = ", integer_field(v.incy, 2)}));
    // No blank after the equals sign here, unlike argument_lines, so K stands one column further
    // left in the snapshot.
    files.write_line(unit, concatenate({" K =", integer_field(v.k, 4)}));
  }

  void argument_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" OPTION = ", char_field(v.uplo)}));
    files.write_line(unit, concatenate({" N = ", integer_field(v.n, 4)}));
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2),
                                        ", INCY = ", integer_field(v.incy, 2)}));
    files.write_line(unit, concatenate({" K = ", integer_field(v.k, 4)}));
  }

  void shape_matrix(matrix_buffer& a, const case_values& v) const override {
    // The kernel reads one half while grade sums over the whole square, so both halves must agree.
    // As a result a kernel that reads the wrong half still gets the right values unless those
    // positions are poisoned.
    symmetrise(a, v.n, v.lda);
    if (kind_ == storage::band) {
      for (int j = 1; j <= v.n; ++j) {
        for (int i = 1; i <= v.n; ++i) {
          // Zeros outside the band let grade use the same full sums for band storage. With k = 2,
          // a(1, 4) is cleared because its distance from the diagonal is 3.
          if (std::abs(i - j) > v.k) {
            a[(j - 1) * v.lda + i - 1] = 0.0f;
          }
        }
      }
    }
  }

  // The other triangle of a full array; the other half of the band, where it
  // does not meet the rows of the elements the kernel reads.
  void unread_positions(const case_values& v, const case_shape& shape,
                        const std::function<void(int)>& at) const override {
    // Each column has k + 1 rows that are read and k that are not, so the halves stay apart only
    // when lda is at least 2k + 1. Packed storage has no unread half and reports nothing.
    if (kind_ == storage::full) {
      other_triangle(v.uplo, v.n, v.lda, at);
    } else if (kind_ == storage::band && v.lda > 2 * v.k) {
      const bool upper = v.uplo == 'U';
      for (int j = 1; j <= v.n; ++j) {
        // For n = 8, k = 2 and j = 3, 'U' gives positions 19 and 20, just after the read rows 16
        // to 18; 'L' gives 14 and 15, the end of column 2.
        const int first = upper ? j + 1 : std::max(1, j - v.k);
        const int last = upper ? std::min(v.n, j + v.k) : j - 1;
        for (int i = first; i <= last; ++i) {
          at((j - 1) * v.lda + shape.matrix.diagonal_row + i - j);
        }
      }
    }
  }

  void call(const kernel_set& kernels, case_values& v, const kernel_arrays& given) const override {
    float* a = given.matrix;
    float* x = given.x;
    float* y = given.y;
    // The kernels get pointers into v itself, so a scalar they overwrite stays changed there. The
    // trailing 1 is the length of the character argument, as Fortran calling conventions pass it.
    switch (kind_) {
      case storage::full:
        kernels.ssymv(&v.uplo, &v.n, &v.alpha, a, &v.lda, x, &v.incx, &v.beta, y, &v.incy, 1);
        break;
      case storage::band:
        kernels.ssbmv(&v.uplo, &v.n, &v.k, &v.alpha, a, &v.lda, x, &v.incx, &v.beta, y, &v.incy, 1);
        break;
      case storage::packed:
        kernels.sspmv(&v.uplo, &v.n, &v.alpha, a, x, &v.incx, &v.beta, y, &v.incy, 1);
        break;
    }
  }

  // E(i) = beta*ys(i) + sum (a(i,j)*alpha)*xs(j) over the whole symmetric
  // matrix, G(i) = s*sqrt(ys(i)^2 + sum a(i,j)^2), s = sqrt(beta^2 + sum
  // xs(j)^2).
  bool grade(grading& loop, const work_area& arrays, const case_values& v, const case_shape&,
             const matrix_buffer&) const override {
    const int n = v.n;
    // The copy is indexed as a full square with v.lda for all three storage kinds, so no band or
    // packed addressing is needed here.
    const float* copy = arrays.matrix_copy.data();
    float* e = loop.errors();
    float* g = loop.bounds();
    for (int i = 1; i <= n; ++i) {
      // The kernel overwrites y, so the starting value has to come from the copy.
      const float ys = arrays.y_copy[kernel_position(i, n, v.incy)];
      float expected = to_single(static_cast<double>(v.beta) * ys);
      float bound = to_single(static_cast<double>(ys) * ys);
      for (int j = 1; j <= n; ++j) {
        const float a = copy[(j - 1) * v.lda + i - 1];
        const float xs = arrays.x_copy[kernel_position(j, n, v.incx)];
        // Products are formed in double and the running sum is rounded to single at each step, so
        // the expected value carries single-precision accumulation.
        expected = to_single(expected + (static_cast<double>(a) * v.alpha) * xs);
        bound = to_single(bound + static_cast<double>(a) * a);
      }
      e[i - 1] = expected;
      g[i - 1] = to_single(std::sqrt(static_cast<double>(bound)));
    }
    // This factor does not depend on the row, so it is computed once, in double, and rounded only
    // after the root.
    double sum = static_cast<double>(v.beta) * v.beta;
    for (int j = 1; j <= n; ++j) {
      const double xs = arrays.x_copy[kernel_position(j, n, v.incx)];
      sum += xs * xs;
    }
    const float s = to_single(std::sqrt(sum));
    for (int i = 1; i <= n; ++i) {
      // With n = 1, alpha = beta = -1 and a, xs and ys all 0.5: E = -0.5 - 0.25 = -0.75, the root
      // is 0.707, s is 1.118, and G becomes 0.791.
      g[i - 1] = to_single(static_cast<double>(s) * g[i - 1]);
      // From here on e holds the difference from the kernel's y, no longer the expected value.
      e[i - 1] = to_single(static_cast<double>(e[i - 1]) - arrays.y[kernel_position(i, n, v.incy)]);
    }
    return loop.grade_components(n);
  }

 private:
  storage kind_;
};

// Increments of x including 0, beta 0 with poisoned y, the unreferenced
// triangle or half band poisoned, small sizes; ALPHA = 0 and a larger LDA
// (no band wider than the matrix: the kernels take K >= N for ssbmv as
// invalid, where other libraries compute); then every invalid argument alone
// and the lower-case options.
void further_grid(checker_run& run, const case_family& family, storage kind) {
  run.begin_further();
  for (const float poison : poisons) {
    // p and q index two tables each while the bounds come from the increment tables, so
    // further_alf and further_bet need at least as many entries.
    for (std::size_t p = 0; p < further_inc.size(); ++p) {
      for (std::size_t q = 0; q < further_output_inc.size(); ++q) {
        for (const int n : further_dim) {
          for (const char option : {'U', 'L'}) {
            case_values values;
            values.incx = further_inc[p];
            values.alpha = further_alf[p];
            values.incy = further_output_inc[q];
            values.beta = further_bet[q];
            values.n = n;
            values.uplo = option;
            if (!run.run_case(family, values, {case_variant::kind::further, poison})) {
              return;
            }
          }
        }
      }
    }
  }
  // sspmv has no LDA argument, so a larger one would test nothing.
  const wider_forms forms{.alpha = true, .beta = true, .lda = kind != storage::packed};
  for (const int n : further_dim) {
    for (const char option : {'U', 'L'}) {
      const case_values base{
          .uplo = option, .n = n, .incx = 2, .incy = -1, .alpha = 0.3f, .beta = 0.3f};
      if (!run_wider_cases(run, family, base, forms)) {
        return;
      }
    }
  }
  // The starting case is valid in itself, so that an argument made invalid is the only one.
  run.finish_further(family,
                     {.uplo = 'U', .n = 5, .incx = 1, .incy = 1, .alpha = 0.3f, .beta = 0.3f});
}

}  // namespace

checker_verdict schck2(checker_context& context, const checker_line& line) {
  const int number = line.number;
  const symmetric_mv_family ssymv_family(storage::full);
  const symmetric_mv_family ssbmv_family(storage::band);
  const symmetric_mv_family sspmv_family(storage::packed);
  const case_family* family = number == 3   ? &ssymv_family
                              : number == 4 ? &ssbmv_family
                              : number == 5 ? &sspmv_family
                                            : nullptr;
  checker_run run(context, line);
  // A number other than 3, 4 or 5 leaves family null; returning here keeps the loops below from
  // dereferencing it.
  if (!run.begin(family != nullptr)) {
    return run.verdict();
  }
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < 4; ++q) {
      for (const int n : idim) {
        // The option varies fastest and the order next, so a fault is recorded at the smallest
        // order that shows it, with 'L' tried before 'U'.
        for (const char option : ich) {
          case_values values;
          values.incx = inc[p];
          values.alpha = alf[p];
          values.incy = inc[q];
          values.beta = bet[q];
          values.n = n;
          values.uplo = option;
          if (!run.run_case(*family, values)) {
            return run.verdict();
          }
        }
      }
    }
  }
  run.finish();
  // Runs after finish, so the fixed grid's verdict line is already written and stays the same with
  // or without the further grid.
  if (context.thorough) {
    further_grid(run, *family,
                 number == 3   ? storage::full
                 : number == 4 ? storage::band
                               : storage::packed);
  }
  return run.verdict();
}

}  // namespace kestrun::blas2test
