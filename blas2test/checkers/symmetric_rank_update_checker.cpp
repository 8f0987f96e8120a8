// schck5: the symmetric rank-update checker, for ssyr (13), sspr (14), ssyr2
// (15) and sspr2 (16).
#include <algorithm>
#include <cmath>

#include "blas2test/checkers.h"
#include "blas2test/checkers/checker_protocol.h"
#include "blas2test/checkers/record_format.h"
#include "blas2test/checkers/shaping.h"
#include "blas2test/single_rounding.h"

namespace kestrun::blas2test {

namespace {

using namespace internal;

// Checks one of four symmetric rank-update kernels, full or packed and rank one or rank two, over
// a grid of increments, orders and options. Two flags in the family object select the argument
// list, the storage layout, the kernel call and the formulas used for grading. The matrix is the
// output here, so grading walks the referenced triangle column by column and compares it with
// values rebuilt from the copies. The fixed grid is closed by finish before the further grid
// starts, and a false run_case ends the checker with the verdict so far.
constexpr std::array<int, 4> inc{-2, -1, 1, 2};
// Shares its index with INCX, so alpha 0.3 is used with INCX = 1 and alpha 1 with INCX = 2 in the
// fixed grid.
constexpr std::array<float, 4> alf{-1.0f, 2.0f, 0.3f, 1.0f};
// The fixed grid has 4 * 4 * 6 * 3 = 288 cases for a rank-two kernel and 4 * 6 * 3 = 72 for a
// rank-one kernel; order 0 and '/' make the invalid ones.
constexpr std::array<int, 6> idim{1, 2, 4, 8, 64, 0};
constexpr std::array<char, 3> ich{'L', 'U', '/'};

// Listed in the kernel's parameter order, which gives the numbers in the records: the matrix is
// ARGUMENT 6 for ssyr and ARGUMENT 8 for ssyr2.
constexpr std::array<argument, 7> ssyr_arguments{argument::uplo, argument::n,    argument::alpha,
                                                 argument::x,    argument::incx, argument::matrix,
                                                 argument::lda};
constexpr std::array<argument, 6> sspr_arguments{argument::uplo, argument::n,    argument::alpha,
                                                 argument::x,    argument::incx, argument::matrix};
constexpr std::array<argument, 9> ssyr2_arguments{argument::uplo, argument::n,      argument::alpha,
                                                  argument::x,    argument::incx,   argument::y,
                                                  argument::incy, argument::matrix, argument::lda};
constexpr std::array<argument, 8> sspr2_arguments{argument::uplo, argument::n,     argument::alpha,
                                                  argument::x,    argument::incx,  argument::y,
                                                  argument::incy, argument::matrix};

class symmetric_rank_update_family final : public case_family {
 public:
  symmetric_rank_update_family(bool packed, bool rank_two) : packed_(packed), rank_two_(rank_two) {}

  bool rank_two() const { return rank_two_; }
  bool packed() const { return packed_; }

  bool prepare(case_values& v, case_shape& shape) const override {
    v.lda = std::max(v.n, 1) + v.lda_excess;
    matrix_layout& layout = shape.matrix;
    layout.rows = v.n;
    layout.cols = v.n;
    layout.lda = v.lda;
    if (packed_) {
      layout.kind = matrix_layout::scheme::packed;
      // '/' gets the lower layout here; the case is marked invalid below.
      layout.packed_upper = v.uplo == 'U';
    } else if (v.uplo == 'U' || v.uplo == 'L') {
      // Naming the written triangle makes a write to the other one count as a change outside the
      // matrix elements. With '/' no triangle is set and the layout keeps its default.
      layout.written =
          v.uplo == 'U' ? matrix_layout::triangle::upper : matrix_layout::triangle::lower;
    }
    shape.x_length = v.n;
    shape.y_length = v.n;
    // Set for the rank-one kernels as well, because grade reads y_copy before it looks at the
    // rank.
    shape.has_y = true;
    shape.generate = v.n > 0;
    shape.invalid = !shape.generate || v.uplo == '/';
    return true;
  }

  std::span<const argument> arguments() const override {
    if (rank_two_) {
      // The two arrays differ in length and so in type; the conditional needs one side converted
      // to a span before the other can follow.
      return packed_ ? std::span<const argument>(sspr2_arguments) : ssyr2_arguments;
    }
    return packed_ ? std::span<const argument>(sspr_arguments) : ssyr_arguments;
  }
  argument output() const override { return argument::matrix; }

  void snapshot_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" TESTS ACTIVE WITH OPTION = ", char_field(v.uplo)}));
    files.write_line(unit, concatenate({" N = ", integer_field(v.n, 4)}));
    increments(files, unit, v);
  }

  void argument_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit, concatenate({" OPTION = ", char_field(v.uplo)}));
    files.write_line(unit, concatenate({" N = ", integer_field(v.n, 4)}));
    increments(files, unit, v);
  }

  void shape_matrix(matrix_buffer& a, const case_values& v) const override {
    // With equal triangles the old value of an element is the same whichever triangle the option
    // selects.
    symmetrise(a, v.n, v.lda);
  }

  // The other triangle of a full array, which must come back unread and
  // unwritten.
  void unread_positions(const case_values& v, const case_shape&,
                        const std::function<void(int)>& at) const override {
    if (!packed_) {
      other_triangle(v.uplo, v.n, v.lda, at);
    }
  }

  // Only the matrix is passed as writable data, but the scalars are passed by address from v, so a
  // kernel that alters INCY leaves the new value there for the records.
  void call(const kernel_set& kernels, case_values& v, const kernel_arrays& given) const override {
    float* a = given.matrix;
    const float* x = given.x;
    const float* y = given.y;
    if (rank_two_ && packed_) {
      kernels.sspr2(&v.uplo, &v.n, &v.alpha, x, &v.incx, y, &v.incy, a, 1);
    } else if (rank_two_) {
      kernels.ssyr2(&v.uplo, &v.n, &v.alpha, x, &v.incx, y, &v.incy, a, &v.lda, 1);
    } else if (packed_) {
      kernels.sspr(&v.uplo, &v.n, &v.alpha, x, &v.incx, a, 1);
    } else {
      kernels.ssyr(&v.uplo, &v.n, &v.alpha, x, &v.incx, a, &v.lda, 1);
    }
  }

  // Column by column over the referenced triangle: rank one E(i) =
  // (alpha*xs(j))*xs(i) + as(i,j), G(i) = sqrt(as^2 + alpha^2*xs(i)^2*xs(j)^2);
  // rank two E(i) = ((alpha*xs(j))*ys(i) + as(i,j)) + (alpha*xs(i))*ys(j),
  // G(i) = sqrt(as^2 + alpha^2*xs(i)^2*ys(j)^2 + alpha^2*xs(j)^2*ys(i)^2);
  // then E(i) minus the result, each column's loss folded at once.
  bool grade(grading& loop, const work_area& arrays, const case_values& v, const case_shape&,
             const matrix_buffer& a) const override {
    const int n = v.n;
    const bool upper = v.uplo == 'U';
    const double alpha = v.alpha;
    float* e = loop.errors();
    float* g = loop.bounds();
    // Advances once per visited element across all columns, which works only while the loops
    // follow packed order. For n = 3, a(1, 3) is at position 3 in the upper form and a(3, 1) at
    // position 2 in the lower form.
    int packed_position = 0;
    for (int j = 1; j <= n; ++j) {
      const double xj = arrays.x_copy[kernel_position(j, n, v.incx)];
      const double yj = arrays.y_copy[kernel_position(j, n, v.incy)];
      // For n = 4 and j = 3, upper covers rows 1 to 3 and lower rows 3 to 4.
      const int first = upper ? 1 : j;
      const int last = upper ? j : n;
      int count = 0;
      for (int i = first; i <= last; ++i) {
        const double xi = arrays.x_copy[kernel_position(i, n, v.incx)];
        const double yi = arrays.y_copy[kernel_position(i, n, v.incy)];
        const int full_position = (j - 1) * v.lda + i - 1;
        // The old value comes from the square copy even for packed kernels; only the result is
        // read in packed form.
        const double as = arrays.matrix_copy[full_position];
        const float result = packed_ ? a[packed_position++] : a[full_position];
        float expected;
        float square;
        if (rank_two_) {
          expected = to_single(((alpha * xj) * yi + as) + (alpha * xi) * yj);
          // With alpha = -1 and as, xi, xj, yi and yj all 0.5, E = 0.25 - 0.25 = 0, the square is
          // 0.25 + 0.0625 + 0.0625 = 0.375 and the bound 0.612.
          square = to_single(as * as + (alpha * alpha) * (xi * xi) * (yj * yj) +
                             (alpha * alpha) * (xj * xj) * (yi * yi));
        } else {
          expected = to_single((alpha * xj) * xi + as);
          // The same numbers for rank one give E = 0.25, a square of 0.3125 and a bound of 0.559.
          square = to_single(as * as + (alpha * alpha) * (xi * xi) * (xj * xj));
        }
        // Slots are filled from 0 in each column rather than by row, so for the lower triangle row
        // j lands in slot 0 and the first count entries are the ones in use.
        g[count] = to_single(std::sqrt(static_cast<double>(square)));
        e[count] = to_single(static_cast<double>(expected) - result);
        ++count;
      }
      // The next column overwrites e and g, so this one has to be folded first. A true result
      // stops the grading without looking at later columns.
      if (loop.grade_components(count)) {
        return true;
      }
    }
    return false;
  }

 private:
  // INCY is written for the rank-one kernels too, although they do not take it; the value is the
  // first one of the increment table.
  static void increments(file_units& files, int unit, const case_values& v) {
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2),
                                        ", INCY = ", integer_field(v.incy, 2)}));
  }

  bool packed_;
  bool rank_two_;
};

// Increments of x (and y) including 0, an exact zero in x at every
// increment, the other triangle of a full array poisoned, small sizes; ALPHA
// = 0 and, for the full arrays, a larger LDA; then every invalid argument
// alone and the lower-case options.
void further_grid(checker_run& run, const symmetric_rank_update_family& family) {
  run.begin_further();
  // One pass is enough for rank one, since changing INCY would repeat the same kernel call.
  const std::size_t incy_count = family.rank_two() ? further_inc.size() : 1;
  for (const float poison : poisons) {
    for (std::size_t p = 0; p < further_inc.size(); ++p) {
      for (std::size_t q = 0; q < incy_count; ++q) {
        for (const int n : further_dim) {
          for (const char option : {'U', 'L'}) {
            case_values values;
            values.incx = further_inc[p];
            values.alpha = further_alf[p];
            // INCY draws on the same table as INCX, so a rank-two kernel meets every pair of those
            // increments, while alpha stays tied to INCX.
            values.incy = further_inc[q];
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
  for (const int n : further_dim) {
    for (const char option : {'U', 'L'}) {
      const case_values base{.uplo = option, .n = n, .incx = 2, .incy = -1, .alpha = 0.3f};
      // No beta variation is requested because these kernels have no such argument, and LDA is
      // varied only where the kernel receives one.
      if (!run_wider_cases(run, family, base, {.alpha = true, .lda = !family.packed()})) {
        return;
      }
    }
  }
  // A valid starting case, so that each invalid argument can be tried with the others in order.
  run.finish_further(family, {.uplo = 'U', .n = 5, .incx = 1, .incy = 1, .alpha = 0.3f});
}

}  // namespace

checker_verdict schck5(checker_context& context, const checker_line& line) {
  const int number = line.number;
  const bool selects = number >= 13 && number <= 16;
  // 13 is full rank one, 14 packed rank one, 15 full rank two and 16 packed rank two. Other
  // numbers also produce a family, but begin is told through selects that none was chosen.
  const symmetric_rank_update_family family(number == 14 || number == 16, number >= 15);
  checker_run run(context, line);
  if (!run.begin(selects)) {
    return run.verdict();
  }
  // The rank-one kernels take no y: their INCY loop runs its first value only.
  const int incy_count = family.rank_two() ? 4 : 1;
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < incy_count; ++q) {
      for (const int n : idim) {
        for (const char option : ich) {
          case_values values;
          values.incx = inc[p];
          values.alpha = alf[p];
          // For rank one q stays 0, so INCY is -2 in every fixed-grid case and in its records.
          values.incy = inc[q];
          values.n = n;
          values.uplo = option;
          if (!run.run_case(family, values)) {
            return run.verdict();
          }
        }
      }
    }
  }
  run.finish();
  // The further grid must follow finish, which closes the fixed grid.
  if (context.thorough) {
    further_grid(run, family);
  }
  return run.verdict();
}

}  // namespace kestrun::blas2test
