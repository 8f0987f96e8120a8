// schck4: the rank-one update checker, for sger (12).
#include <algorithm>
#include <cmath>

#include "blas2test/checkers.h"
#include "blas2test/checkers/checker_protocol.h"
#include "blas2test/checkers/record_format.h"
#include "blas2test/single_rounding.h"

namespace kestrun::blas2test {

namespace {

using namespace internal;

// Sweeps sger over increments, alpha and sizes, and grades the updated matrix against alpha*x*y' +
// A recomputed from copies of the operands. schck4 feeds case_values to a checker_run, which works
// through the one rank1_update_family; prepare sets the leading dimension and shape that the later
// steps use. Unlike a matrix-vector check, the output is the matrix, so grading goes column by
// column through shared error and bound buffers. finish ends the base grid before further_grid
// starts, and a false from run_case abandons the rest.
constexpr std::array<int, 4> inc{-2, -1, 1, 2};
constexpr std::array<float, 4> alf{-1.0f, 2.0f, 0.3f, 1.0f};
constexpr std::array<int, 8> idim{1, 2, 4, 8, 64, 128, 2048, 0};

constexpr std::array<argument, 9> sger_arguments{argument::m,    argument::n,      argument::alpha,
                                                 argument::x,    argument::incx,   argument::y,
                                                 argument::incy, argument::matrix, argument::lda};

// Holds no state of its own: what varies between cases lives in case_values and case_shape, so one
// const object serves the whole sweep.
class rank1_update_family final : public case_family {
 public:
  // Skips the case unless sqrt(n)*sqrt(m) <= sqrt(4096), each root rounded to
  // single precision and the product formed exactly.
  bool prepare(case_values& v, case_shape& shape) const override {
    // max keeps the leading dimension at 1 or more when m is 0.
    v.lda = std::max(v.m, 1) + v.lda_excess;
    const float root_n = to_single(std::sqrt(static_cast<double>(v.n)));
    const float root_m = to_single(std::sqrt(static_cast<double>(v.m)));
    const float root_capacity = to_single(std::sqrt(static_cast<double>(region_length)));
    // Equality is accepted: 64 by 64 gives 8 * 8 = 64, the root of 4096, and runs, while 128 by 64
    // gives about 90.5 and is skipped.
    if (static_cast<double>(root_n) * root_m > root_capacity) {
      return false;
    }
    shape.matrix.rows = v.m;
    shape.matrix.cols = v.n;
    shape.matrix.lda = v.lda;
    shape.x_length = v.m;
    shape.y_length = v.n;
    shape.has_y = true;
    shape.generate = v.m > 0 && v.n > 0;
    // There is no option character here, so only an empty matrix makes a case of the base grid
    // invalid.
    shape.invalid = !shape.generate;
    return true;
  }

  std::span<const argument> arguments() const override { return sger_arguments; }
  argument output() const override { return argument::matrix; }

  void snapshot_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(
        unit, concatenate({"  M =", integer_field(v.m, 4), ", N = ", integer_field(v.n, 4)}));
    increments(files, unit, v);
  }

  void argument_lines(file_units& files, int unit, const case_values& v) const override {
    files.write_line(unit,
                     concatenate({" M =", integer_field(v.m, 4), ", N = ", integer_field(v.n, 4)}));
    increments(files, unit, v);
  }

  void call(const kernel_set& kernels, case_values& v, const kernel_arrays& given) const override {
    // sger takes both vectors before the matrix, and with no character argument there is no
    // trailing string length.
    kernels.sger(&v.m, &v.n, &v.alpha, given.x, &v.incx, given.y, &v.incy, given.matrix, &v.lda);
  }

  // Column by column: E(i) = (alpha*xs(i))*ys(j) + as(i,j) - a(i,j), G(i) =
  // sqrt(as(i,j)^2 + alpha^2*xs(i)^2*ys(j)^2), each loss folded at once.
  bool grade(grading& loop, const work_area& arrays, const case_values& v, const case_shape&,
             const matrix_buffer& a) const override {
    const double alpha = v.alpha;
    float* e = loop.errors();
    float* g = loop.bounds();
    for (int j = 1; j <= v.n; ++j) {
      const double ys = arrays.y_copy[kernel_position(j, v.n, v.incy)];
      for (int i = 1; i <= v.m; ++i) {
        const double xs = arrays.x_copy[kernel_position(i, v.m, v.incx)];
        const int position = (j - 1) * v.lda + i - 1;
        const double as = arrays.matrix_copy[position];
        // Products are formed in double and rounded to single only after as is added. With alpha =
        // 2, xs = 3, ys = 1 and as = 4, expected is 10 and square is 16 + 4 * 9 * 1 = 52, so G is
        // about 7.21.
        const float expected = to_single((alpha * xs) * ys + as);
        const float square = to_single(as * as + (alpha * alpha) * (xs * xs) * (ys * ys));
        g[i - 1] = to_single(std::sqrt(static_cast<double>(square)));
        e[i - 1] = to_single(static_cast<double>(expected) - a[position]);
      }
      // e and g hold a single column and are overwritten by the next, so each column has to be
      // graded before j advances. A true result stops the grading and leaves later columns
      // unexamined.
      if (loop.grade_components(v.m)) {
        return true;
      }
    }
    return false;
  }

 private:
  static void increments(file_units& files, int unit, const case_values& v) {
    files.write_line(unit, concatenate({" INCX = ", integer_field(v.incx, 2),
                                        ", INCY = ", integer_field(v.incy, 2)}));
  }
};

// Increments of x and y including 0, an exact zero in x at every increment,
// small sizes; ALPHA = 0 and a larger LDA; then every invalid argument alone.
void further_grid(checker_run& run, const case_family& family) {
  run.begin_further();
  // alpha follows incx through p, while incy runs through the same increments independently. One
  // poison value is enough for this grid, as sger has no beta.
  for (std::size_t p = 0; p < further_inc.size(); ++p) {
    for (const int incy : further_inc) {
      for (const int m : further_dim) {
        for (const int n : further_dim) {
          case_values values;
          values.incx = further_inc[p];
          values.alpha = further_alf[p];
          values.incy = incy;
          values.m = m;
          values.n = n;
          if (!run.run_case(family, values, {case_variant::kind::further, poisons[0]})) {
            return;
          }
        }
      }
    }
  }
  for (const int m : further_dim) {
    for (const int n : further_dim) {
      const case_values base{.m = m, .n = n, .incx = 2, .incy = -1, .alpha = 0.3f};
      if (!run_wider_cases(run, family, base, {.alpha = true, .lda = true})) {
        return;
      }
    }
  }
  run.finish_further(family, {.m = 3, .n = 2, .incx = 1, .incy = 1, .alpha = 0.3f});
}

}  // namespace

checker_verdict schck4(checker_context& context, const checker_line& line) {
  const rank1_update_family family;
  checker_run run(context, line);
  if (!run.begin(true)) {
    return run.verdict();
  }
  // Offers 4 * 4 * 8 * 8 = 1024 combinations, since alpha is tied to incx instead of having a loop
  // of its own.
  for (int p = 0; p < 4; ++p) {
    for (const int incy : inc) {
      for (const int m : idim) {
        for (const int n : idim) {
          case_values values;
          values.incx = inc[p];
          values.alpha = alf[p];
          values.incy = incy;
          values.m = m;
          values.n = n;
          if (!run.run_case(family, values)) {
            return run.verdict();
          }
        }
      }
    }
  }
  run.finish();
  // The wider grid runs only in thorough mode, and only once the base grid has got through without
  // an early return.
  if (context.thorough) {
    further_grid(run, family);
  }
  return run.verdict();
}

}  // namespace kestrun::blas2test
