// schck1: the general matrix-vector checker, for sgemv (1) and sgbmv (2).
#include <algorithm>
#include <cmath>

#include "blas2test/checkers.h"
#include "blas2test/checkers/checker_protocol.h"
#include "blas2test/checkers/record_format.h"
#include "blas2test/single_rounding.h"

namespace kestrun::blas2test {

namespace {

using namespace internal;

// Sweeps sgemv or sgbmv over a grid of increments, scalars, sizes and options, and grades the
// kernel's y against a product recomputed from copies of the operands. schck1 picks a
// general_mv_family by line number and hands it to a checker_run with one set of case_values after
// another. prepare must come first for a case, since it derives the band widths, leading dimension
// and shape that the family's other methods read. finish closes the base grid before further_grid
// opens its own with begin_further, and a false from run_case ends the sweep at once.
constexpr std::array<int, 4> inc{-2, -1, 1, 2};
constexpr std::array<float, 4> alf{-1.0f, 2.0f, 0.3f, 1.0f};
constexpr std::array<float, 4> bet{-1.0f, 0.0f, 0.3f, 1.0f};
// A 0 makes the matrix empty, which prepare marks invalid. Large sizes survive only with small
// partners: for sgemv, 2048 by 2 passes fits_buffer, 128 by 64 does not.
constexpr std::array<int, 8> idim{1, 2, 4, 8, 64, 128, 2048, 0};
constexpr std::array<char, 3> ich{'N', 'T', '/'};

// Listed in the order in which call() passes them to the kernel; the sgbmv list adds KL and KU
// after N.
constexpr std::array<argument, 11> sgemv_arguments{
    argument::trans,  argument::m,   argument::n,   argument::alpha,
    argument::matrix, argument::lda, argument::x,   argument::incx,
    argument::beta,   argument::y,   argument::incy};
constexpr std::array<argument, 13> sgbmv_arguments{
    argument::trans, argument::m,      argument::n,   argument::kl, argument::ku,
    argument::alpha, argument::matrix, argument::lda, argument::x,  argument::incx,
    argument::beta,  argument::y,      argument::incy};

// Whether an n-column matrix with leading dimension lda fits the matrix
// buffer: sqrt(n)*sqrt(lda) <= 64, each root rounded to single precision and
// the product formed exactly.
bool fits_buffer(int n, int lda) {
  // 8 times 8 is exactly 64, so n = 64 with lda = 64 just fits, while lda = 65 gives about 64.5
  // and does not.
  const float root_n = to_single(std::sqrt(static_cast<double>(n)));
  const float root_lda = to_single(std::sqrt(static_cast<double>(lda)));
  return static_cast<double>(root_n) * root_lda <= 64.0;
}

class general_mv_family final : public case_family {
 public:
  explicit general_mv_family(bool band) : band_(band) {}

  bool prepare(case_values& v, case_shape& shape) const override {
    // Bands wider than the matrix: m = 3, n = 2 and an excess of 1 give kl = 3, ku = 2 and lda = 6
    // before lda_excess is added.
    if (band_ && v.band_excess > 0) {
      v.kl = v.m - 1 + v.band_excess;
      v.ku = v.n - 1 + v.band_excess;
      v.lda = v.kl + v.ku + 1 + v.lda_excess;
    } else if (band_) {
      v.kl = std::max(std::min(v.m - 1, v.m / 2), 0);
      v.ku = std::max(std::min(v.n - 1, v.n / 2), 0);
      // Band storage needs kl + ku + 1 rows, but shape_matrix and grade use the same lda for dense
      // columns of m elements, so lda must also reach m or those columns would overlap. For m =
      // 64, n = 1 this is max(33, 64) = 64.
      v.lda = std::max(v.kl + v.ku + 1, v.m) + v.lda_excess;
    } else {
      // For sgemv the widths span the whole matrix, which gives the KL and KU of the record lines
      // their values; max keeps them from becoming -1 when a size is 0.
      v.kl = std::max(v.m - 1, 0);
      v.ku = std::max(v.n - 1, 0);
      v.lda = std::max(v.m, 1) + v.lda_excess;
    }
    if (!fits_buffer(v.n, v.lda)) {
      return false;
    }
    shape.matrix.kind = band_ ? matrix_layout::scheme::band : matrix_layout::scheme::full;
    shape.matrix.rows = v.m;
    shape.matrix.cols = v.n;
    shape.matrix.lda = v.lda;
    shape.matrix.lower = v.kl;
    shape.matrix.upper = v.ku;
    // Zero-based row of the diagonal in band storage, where a(i,j) sits in row ku + i - j.
    shape.matrix.diagonal_row = v.ku;
    const bool transposed = v.trans == 'T' || v.trans == 'C';
    shape.x_length = transposed ? v.m : v.n;
    shape.y_length = transposed ? v.n : v.m;
    shape.has_y = true;
    shape.generate = v.m > 0 && v.n > 0;
    // An empty matrix and the option '/' are both invalid, but '/' with positive sizes still
    // leaves generate set.
    shape.invalid = !shape.generate || v.trans == '/';
    return true;
  }

  std::span<const argument> arguments() const override {
    if (band_) {
      return sgbmv_arguments;
    }
    return sgemv_arguments;
  }
  argument output() const override { return argument::y; }

  void snapshot_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" TESTS ACTIVE WITH OPTION = ", char_field(v.trans)}));
    files.write_line(
        unit, concatenate({"  M =", integer_field(v.m, 4), ", N = ", integer_field(v.n, 4)}));
    increments_and_widths(files, unit, v);
  }

  void argument_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" OPTION = ", char_field(v.trans), ", M =",
                                        integer_field(v.m, 4), ", N = ", integer_field(v.n, 4)}));
    increments_and_widths(files, unit, v);
  }

  // Zeros every element outside the band for sgbmv.
  void shape_matrix(matrix_buffer& a, const case_values& v) const override {
    if (!band_) {
      return;
    }
    // Indexes a as a dense matrix, not as band storage. grade sums whole rows without testing the
    // band, so elements outside it must be zero to add nothing. With kl = ku = 1 and a 3 by 3
    // matrix, a(1,3) and a(3,1) are cleared.
    for (int j = 1; j <= v.n; ++j) {
      for (int i = 1; i <= v.m; ++i) {
        if (j - i > v.ku || i - j > v.kl) {
          a[(j - 1) * v.lda + i - 1] = 0.0f;
        }
      }
    }
  }

  // With "N" the column of the zero element of x is skipped.
  void unread_positions(const case_values& v, const case_shape& shape,
                        const std::function<void(int)>& at) const override {
    const int j = zero_element(v, shape);
    if (v.trans != 'N' || j == 0) {
      return;
    }
    // Rows of column j that lie inside the band. A wide matrix can have columns with none: m = 2,
    // j = 8, ku = 4 and kl = 1 give first = 4 and last = 2, so nothing is reported.
    const int first = band_ ? std::max(1, j - v.ku) : 1;
    const int last = band_ ? std::min(v.m, j + v.kl) : v.m;
    for (int i = first; i <= last; ++i) {
      // These are positions in the array the kernel receives, hence band storage for sgbmv, unlike
      // the dense indexing in shape_matrix and grade.
      at((j - 1) * v.lda + (band_ ? v.ku + i - j : i - 1));
    }
  }

  void call(const kernel_set& kernels, case_values& v, const kernel_arrays& given) const override {
    if (band_) {
      // The final 1 is the length of the TRANS string, which Fortran calling conventions pass by
      // value after the listed arguments.
      kernels.sgbmv(&v.trans, &v.m, &v.n, &v.kl, &v.ku, &v.alpha, given.matrix, &v.lda, given.x,
                    &v.incx, &v.beta, given.y, &v.incy, 1);
    } else {
      kernels.sgemv(&v.trans, &v.m, &v.n, &v.alpha, given.matrix, &v.lda, given.x, &v.incx, &v.beta,
                    given.y, &v.incy, 1);
    }
  }

  // E(i) = beta*ys(i) + sum (a(i,j)*alpha)*xs(j), G(i) = s*sqrt(ys(i)^2 + sum
  // a(i,j)^2) with s = sqrt(beta^2 + sum xs(j)^2).
  bool grade(grading& loop, const work_area& arrays, const case_values& v, const case_shape& shape,
             const matrix_buffer&) const override {
    const int nx = shape.x_length;
    const int ny = shape.y_length;
    const bool transposed = v.trans == 'T' || v.trans == 'C';
    const float* copy = arrays.matrix_copy.data();
    float* e = loop.errors();
    float* g = loop.bounds();
    for (int i = 1; i <= ny; ++i) {
      const float ys = arrays.y_copy[kernel_position(i, ny, v.incy)];
      float expected = to_single(static_cast<double>(v.beta) * ys);
      float bound = to_single(static_cast<double>(ys) * ys);
      for (int j = 1; j <= nx; ++j) {
        const float a = transposed ? copy[(i - 1) * v.lda + j - 1] : copy[(j - 1) * v.lda + i - 1];
        const float xs = arrays.x_copy[kernel_position(j, nx, v.incx)];
        // alpha enters E but not the bound. With beta = 0, alpha = 1, ys = 3, a = 4 and xs = 2,
        // expected becomes 8 and bound 9 + 16 = 25; its root 5 is later scaled by s = 2 to G = 10.
        expected = to_single(expected + (static_cast<double>(a) * v.alpha) * xs);
        bound = to_single(bound + static_cast<double>(a) * a);
      }
      e[i - 1] = expected;
      g[i - 1] = to_single(std::sqrt(static_cast<double>(bound)));
    }
    // s does not depend on i, so it is formed once here and then multiplied into the roots the
    // first pass left in g.
    double sum = static_cast<double>(v.beta) * v.beta;
    for (int j = 1; j <= nx; ++j) {
      const double xs = arrays.x_copy[kernel_position(j, nx, v.incx)];
      sum += xs * xs;
    }
    const float s = to_single(std::sqrt(sum));
    for (int i = 1; i <= ny; ++i) {
      g[i - 1] = to_single(static_cast<double>(s) * g[i - 1]);
      // Only now does the kernel's result enter: e changes from the expected value to its
      // difference from y, read with the same increment mapping as the copy.
      e[i - 1] =
          to_single(static_cast<double>(e[i - 1]) - arrays.y[kernel_position(i, ny, v.incy)]);
    }
    return loop.grade_components(ny);
  }

 private:
  static void increments_and_widths(file_units& files, int unit, const case_values& v) {
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2),
                                        ", INCY = ", integer_field(v.incy, 2)}));
    files.write_line(
        unit, concatenate({" KL =", integer_field(v.kl, 4), ", KU =", integer_field(v.ku, 4)}));
  }

  bool band_;
};

// TRANS "C" beside "N" and "T", increments of x including 0, beta 0 with
// poisoned y, small sizes; ALPHA = 0, a larger LDA and, for sgbmv, bands
// wider than the matrix; then every invalid argument alone and the
// lower-case options.
void further_grid(checker_run& run, const case_family& family, bool band) {
  run.begin_further();
  for (const float poison : poisons) {
    // p selects incx and alpha together and q selects incy and beta, so the arrays of each pair
    // must keep matching lengths.
    for (std::size_t p = 0; p < further_inc.size(); ++p) {
      for (std::size_t q = 0; q < further_output_inc.size(); ++q) {
        for (const int m : further_dim) {
          for (const int n : further_dim) {
            for (const char option : {'N', 'T', 'C'}) {
              case_values values;
              values.incx = further_inc[p];
              values.alpha = further_alf[p];
              values.incy = further_output_inc[q];
              values.beta = further_bet[q];
              values.m = m;
              values.n = n;
              values.trans = option;
              if (!run.run_case(family, values, {case_variant::kind::further, poison})) {
                return;
              }
            }
          }
        }
      }
    }
  }
  for (const int m : further_dim) {
    for (const int n : further_dim) {
      for (const char option : {'N', 'T', 'C'}) {
        const case_values base{
            .trans = option, .m = m, .n = n, .incx = 2, .incy = -1, .alpha = 0.3f, .beta = 0.3f};
        // Only sgbmv asks for the band variants, since sgemv has no KL or KU to widen.
        if (!run_wider_cases(run, family, base,
                             {.alpha = true, .beta = true, .lda = true, .band = band})) {
          return;
        }
      }
    }
  }
  run.finish_further(
      family, {.trans = 'N', .m = 3, .n = 2, .incx = 1, .incy = 1, .alpha = 0.3f, .beta = 0.3f});
}

}  // namespace

checker_verdict schck1(checker_context& context, const checker_line& line) {
  const int number = line.number;
  const general_mv_family sgemv_family(false);
  const general_mv_family sgbmv_family(true);
  // Any other number leaves family null, so the dereference below relies on begin returning false
  // when it is passed false.
  const case_family* family = number == 1 ? &sgemv_family : number == 2 ? &sgbmv_family : nullptr;
  checker_run run(context, line);
  if (!run.begin(family != nullptr)) {
    return run.verdict();
  }
  // incx moves with alpha and incy with beta, which gives 4 * 4 * 8 * 8 * 3 = 3072 combinations,
  // counted before prepare turns down the oversized ones.
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < 4; ++q) {
      for (const int m : idim) {
        for (const int n : idim) {
          for (const char option : ich) {
            case_values values;
            values.incx = inc[p];
            values.alpha = alf[p];
            values.incy = inc[q];
            values.beta = bet[q];
            values.m = m;
            values.n = n;
            values.trans = option;
            if (!run.run_case(*family, values)) {
              return run.verdict();
            }
          }
        }
      }
    }
  }
  run.finish();
  if (context.thorough) {
    further_grid(run, *family, number == 2);
  }
  return run.verdict();
}

}  // namespace kestrun::blas2test
