// schck3: the triangular checker, for the products strmv (6), stbmv (7),
// stpmv (8) and the solves strsv (9), stbsv (10), stpsv (11).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "blas2test/checkers.h"
#include "blas2test/checkers/checker_protocol.h"
#include "blas2test/checkers/record_format.h"
#include "blas2test/checkers/shaping.h"
#include "blas2test/single_rounding.h"
#include <kestrun/level2_storage_forms.h>

namespace kestrun::blas2test {

namespace {

using namespace internal;

constexpr std::array<int, 4> inc{-2, -1, 1, 2};
constexpr std::array<int, 6> idim{1, 2, 4, 8, 64, 0};
constexpr std::array<char, 3> ichi{'L', 'U', '/'};
constexpr std::array<char, 3> ichj{'N', 'T', '/'};
constexpr std::array<char, 3> ichk{'N', 'U', '/'};

using storage = level2::storage_form;

constexpr std::array<argument, 8> full_arguments{argument::uplo, argument::trans,  argument::diag,
                                                 argument::n,    argument::matrix, argument::lda,
                                                 argument::x,    argument::incx};
constexpr std::array<argument, 9> band_arguments{argument::uplo, argument::trans, argument::diag,
                                                 argument::n,    argument::k,     argument::matrix,
                                                 argument::lda,  argument::x,     argument::incx};
constexpr std::array<argument, 7> packed_arguments{argument::uplo, argument::trans,  argument::diag,
                                                   argument::n,    argument::matrix, argument::x,
                                                   argument::incx};

// Zero-based position of element (i, j) of the view of op(A) over an array
// with leading dimension lda: element (j, i) of the array for "T", (i, j)
// otherwise.
int view_position(char trans, int lda, int i, int j) {
  return trans == 'T' || trans == 'C' ? (i - 1) * lda + (j - 1) : (i - 1) + (j - 1) * lda;
}

class triangular_family final : public case_family {
 public:
  triangular_family(storage kind, bool solve) : kind_(kind), solve_(solve) {}

  bool prepare(case_values& v, case_shape& shape) const override {
    const bool wide = kind_ == storage::band && v.band_excess > 0;
    v.k = wide                     ? v.n - 1 + v.band_excess
          : kind_ == storage::band ? band_width(v.n)
                                   : std::max(v.n - 1, 0);
    v.lda = std::max(wide ? v.k + 1 : v.n, 1) + v.lda_excess;
    matrix_layout& layout = shape.matrix;
    layout.rows = v.n;
    layout.cols = v.n;
    layout.lda = v.lda;
    const bool upper = v.uplo == 'U';
    if (kind_ == storage::band) {
      layout.kind = matrix_layout::scheme::band;
      layout.lower = upper ? 0 : v.k;
      layout.upper = upper ? v.k : 0;
      layout.diagonal_row = upper ? v.k : 0;
    } else if (kind_ == storage::packed) {
      layout.kind = matrix_layout::scheme::packed;
      layout.packed_upper = upper;
    }
    shape.x_length = v.n;
    shape.generate = v.n > 0;
    shape.invalid = !shape.generate || v.uplo == '/' || v.trans == '/' || v.diag == '/';
    return true;
  }

  std::span<const argument> arguments() const override {
    switch (kind_) {
      case storage::band:
        return band_arguments;
      case storage::packed:
        return packed_arguments;
      case storage::full:
        break;
    }
    return full_arguments;
  }
  argument output() const override { return argument::x; }

  void snapshot_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" TESTS ACTIVE WITH OPTIONS = ", options(v)}));
    files.write_line(unit, concatenate({" N = ", integer_field(v.n, 4)}));
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2)}));
    files.write_line(unit, concatenate({" K =", integer_field(v.k, 4)}));
  }

  void argument_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" OPTIONS = ", options(v)}));
    files.write_line(unit, concatenate({" N = ", integer_field(v.n, 4)}));
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2)}));
    files.write_line(unit, concatenate({" K = ", integer_field(v.k, 4)}));
  }

  // Scales the generated matrix through the view of op(A) and zeros the
  // triangle of the array that UPLO leaves unreferenced, so that A is the
  // triangle the kernel reads; zeros outside the band for the band kernels.
  // For the fixed grid's option sets ("L" with "N", "U" with "T") this makes
  // op(A) lower triangular.
  void shape_matrix(matrix_buffer& a, const case_values& v) const override {
    const int n = v.n;
    const bool transposed = v.trans == 'T' || v.trans == 'C';
    // Whether array element (row, column) lies in the unreferenced triangle.
    const auto unreferenced = [&v](int row, int column) {
      return (v.uplo == 'L' && row < column) || (v.uplo == 'U' && row > column);
    };
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        const int ij = view_position(v.trans, v.lda, i, j);
        const int ji = view_position(v.trans, v.lda, j, i);
        // Both read before either is stored.
        float to_ji = to_single(static_cast<double>(a[ji]) / 1000.0);
        float to_ij = to_single(static_cast<double>(a[ij]) / 1000.0);
        // M(i, j) is array element (i, j), or (j, i) when transposed.
        if (transposed ? unreferenced(j, i) : unreferenced(i, j)) {
          to_ij = 0.0f;
        }
        if (transposed ? unreferenced(i, j) : unreferenced(j, i)) {
          to_ji = 0.0f;
        }
        if (v.diag == 'U' && i == j) {
          to_ji = 1.0f;
          to_ij = 1.0f;
        }
        a[ij] = to_ij;
        a[ji] = to_ji;
      }
    }
    if (kind_ == storage::band) {
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          if (std::abs(i - j) > v.k) {
            a[view_position(v.trans, v.lda, i, j)] = 0.0f;
          }
        }
      }
    }
  }

  // A solve's "N" form skips the column of a right-hand-side element that is
  // zero when the substitution reaches it, which the data guarantee only for
  // the first column it reaches: that element is the zero one. A product
  // reaches each column before any update of its x element, so it keeps the
  // zero at len/2.
  int zero_element(const case_values& v, const case_shape& shape) const override {
    if (solve_ && v.trans == 'N') {
      return v.uplo == 'U' ? v.n : 1;
    }
    return case_family::zero_element(v, shape);
  }

  // The other triangle of a full array, a unit diagonal, and with "N" the
  // column of the zero element of x, which the kernel skips with its
  // diagonal.
  void unread_positions(const case_values& v, const case_shape& shape,
                        const std::function<void(int)>& at) const override {
    if (kind_ == storage::full) {
      other_triangle(v.uplo, v.n, v.lda, at);
    }
    const bool unit = v.diag == 'U';
    if (unit) {
      for (int j = 1; j <= v.n; ++j) {
        at(stored_position(v, shape, j, j));
      }
    }
    const int j = zero_element(v, shape);
    if (v.trans != 'N' || j == 0) {
      return;
    }
    const bool upper = v.uplo == 'U';
    const int reach = kind_ == storage::band ? v.k : v.n;
    const int first = upper ? std::max(1, j - reach) : j;
    const int last = upper ? j : std::min(v.n, j + reach);
    for (int i = first; i <= last; ++i) {
      if (i != j || !unit) {
        at(stored_position(v, shape, i, j));
      }
    }
  }

  void call(const kernel_set& kernels, case_values& v, const kernel_arrays& given) const override {
    float* a = given.matrix;
    float* x = given.x;
    switch (kind_) {
      case storage::full:
        (solve_ ? kernels.strsv : kernels.strmv)(&v.uplo, &v.trans, &v.diag, &v.n, a, &v.lda, x,
                                                 &v.incx, 1, 1, 1);
        break;
      case storage::band:
        (solve_ ? kernels.stbsv : kernels.stbmv)(&v.uplo, &v.trans, &v.diag, &v.n, &v.k, a, &v.lda,
                                                 x, &v.incx, 1, 1, 1);
        break;
      case storage::packed:
        (solve_ ? kernels.stpsv : kernels.stpmv)(&v.uplo, &v.trans, &v.diag, &v.n, a, x, &v.incx, 1,
                                                 1, 1);
        break;
    }
  }

  // E(i) = sum m(i,j)*v(j) - w(i), G(i) = s*sqrt(sum m(i,j)^2), s = sqrt(sum
  // v(j)^2), with m = op(A) from the copy; a product feeds the saved x and
  // compares with the result, a solve feeds its solution and compares with the
  // saved right-hand side.
  bool grade(grading& loop, const work_area& arrays, const case_values& v, const case_shape&,
             const matrix_buffer&) const override {
    const int n = v.n;
    const float* copy = arrays.matrix_copy.data();
    const float* fed = solve_ ? arrays.x.data() : arrays.x_copy.data();
    const float* compared = solve_ ? arrays.x_copy.data() : arrays.x.data();
    float* e = loop.errors();
    float* g = loop.bounds();
    for (int i = 1; i <= n; ++i) {
      float expected = 0.0f;
      float bound = 0.0f;
      for (int j = 1; j <= n; ++j) {
        const float m = copy[view_position(v.trans, v.lda, i, j)];
        const float vj = fed[kernel_position(j, n, v.incx)];
        expected = to_single(expected + static_cast<double>(vj) * m);
        bound = to_single(bound + static_cast<double>(m) * m);
      }
      e[i - 1] = expected;
      g[i - 1] = to_single(std::sqrt(static_cast<double>(bound)));
    }
    double sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double vj = fed[kernel_position(j, n, v.incx)];
      sum += vj * vj;
    }
    const float s = to_single(std::sqrt(sum));
    for (int i = 1; i <= n; ++i) {
      g[i - 1] = to_single(static_cast<double>(s) * g[i - 1]);
      e[i - 1] = to_single(static_cast<double>(e[i - 1]) - compared[kernel_position(i, n, v.incx)]);
    }
    return loop.grade_components(n);
  }

 private:
  // Zero-based buffer position of element (i, j) of the referenced triangle
  // in the kernel's storage scheme.
  int stored_position(const case_values& v, const case_shape& shape, int i, int j) const {
    switch (kind_) {
      case storage::band:
        return (j - 1) * v.lda + shape.matrix.diagonal_row + i - j;
      case storage::packed:
        return v.uplo == 'U' ? (j - 1) * j / 2 + i - 1
                             : (j - 1) * v.n - (j - 1) * (j - 2) / 2 + i - j;
      case storage::full:
        break;
    }
    return (j - 1) * v.lda + i - 1;
  }

  // The three option characters, each followed by two blanks.
  static std::string options(const case_values& v) {
    return std::string{v.uplo, ' ', ' ', v.trans, ' ', ' ', v.diag, ' ', ' '};
  }

  storage kind_;
  bool solve_;
};

// Every UPLO and TRANS pair, TRANS "C" beside "N" and "T".
constexpr std::array<std::pair<char, char>, 6> further_options{
    {{'L', 'N'}, {'U', 'T'}, {'U', 'C'}, {'U', 'N'}, {'L', 'T'}, {'L', 'C'}}};

// Those pairs with both diagonals, the unreferenced triangle, a unit diagonal
// and the column skipped for the zero element of x poisoned, an exact zero in
// x at every increment, small sizes; a larger LDA and, for the band kernels,
// bands wider than the matrix; then every invalid argument alone and the
// lower-case options.
void further_grid(checker_run& run, const case_family& family, storage kind) {
  run.begin_further();
  for (const float poison : poisons) {
    for (const int incx : further_output_inc) {
      for (const int n : further_dim) {
        for (const auto& [uplo, trans] : further_options) {
          for (const char diag : {'N', 'U'}) {
            case_values values;
            values.incx = incx;
            values.n = n;
            values.uplo = uplo;
            values.trans = trans;
            values.diag = diag;
            if (!run.run_case(family, values, {case_variant::kind::further, poison})) {
              return;
            }
          }
        }
      }
    }
  }
  for (const int n : further_dim) {
    for (const auto& [uplo, trans] : further_options) {
      for (const char diag : {'N', 'U'}) {
        const case_values base{.uplo = uplo, .trans = trans, .diag = diag, .n = n, .incx = 2};
        if (!run_wider_cases(run, family, base,
                             {.lda = kind != storage::packed, .band = kind == storage::band})) {
          return;
        }
      }
    }
  }
  run.finish_further(family, {.uplo = 'L', .trans = 'N', .diag = 'N', .n = 5, .incx = 1});
}

}  // namespace

checker_verdict schck3(checker_context& context, const checker_line& line) {
  const int number = line.number;
  static constexpr std::array<storage, 3> kinds{storage::full, storage::band, storage::packed};
  const bool selects = number >= 6 && number <= 11;
  const triangular_family family(selects ? kinds[(number - 6) % 3] : storage::full, number >= 9);
  checker_run run(context, line);
  if (!run.begin(selects)) {
    return run.verdict();
  }
  for (const int incx : inc) {
    for (const int n : idim) {
      for (int l = 0; l < 3; ++l) {
        case_values values;
        values.incx = incx;
        values.n = n;
        values.uplo = ichi[l];
        values.trans = ichj[l];
        values.diag = ichk[l];
        if (!run.run_case(family, values)) {
          return run.verdict();
        }
      }
    }
  }
  run.finish();
  if (context.thorough) {
    further_grid(run, family, kinds[(number - 6) % 3]);
  }
  return run.verdict();
}

}  // namespace kestrun::blas2test
