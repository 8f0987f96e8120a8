// The procedure every checker follows: snapshot step, generation, saving,
// call, the two argument checks, grading and the verdict lines.
#include "blas2test/checkers/checker_protocol.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "blas2test/checkers/record_format.h"
#include "blas2test/single_rounding.h"
#include "blas2test/messages.h"
#include "blas2test/test_data.h"

namespace kestrun::blas2test::internal {

namespace {

// Exact equality of two reals, through the program's exact comparison.
bool same_real(float a, float b) { return lse(&a, &b, 1, 1, 1); }

// Visits the stored elements of a band or packed layout in the order of the
// build: at(position in the buffer, position in the full copy). Stops early
// when `at` returns false; does nothing for full storage.
template <typename visit>
void walk_stored(const matrix_layout& layout, visit&& at) {
  // Both positions count columns by the same lda, but rows differ. With lda 4, diagonal_row 1 and
  // one diagonal on each side, column 3 visits rows 2 to 4 at stored positions 8, 9, 10 and full
  // positions 9, 10, 11. The clipping of first and last keeps the walk inside the matrix when the
  // band is wider than it.
  if (layout.kind == matrix_layout::scheme::band) {
    for (int j = 1; j <= layout.cols; ++j) {
      const int first = std::max(1, j - layout.upper);
      const int last = std::min(layout.rows, j + layout.lower);
      for (int i = first; i <= last; ++i) {
        const int column = (j - 1) * layout.lda;
        if (!at(column + layout.diagonal_row + i - j, column + i - 1)) {
          return;
        }
      }
    }
  } else if (layout.kind == matrix_layout::scheme::packed) {
    // The stored position is a running count, while the full position jumps from column to column.
    // For a lower triangle of order 3 with lda 3, column 2 visits rows 2 and 3 at stored positions
    // 3 and 4, full positions 4 and 5.
    int p = 0;
    for (int j = 1; j <= layout.cols; ++j) {
      const int first = layout.packed_upper ? 1 : j;
      const int last = layout.packed_upper ? j : layout.rows;
      for (int i = first; i <= last; ++i) {
        if (!at(p++, (j - 1) * layout.lda + i - 1)) {
          return;
        }
      }
    }
  }
}

// Visits the zero-based buffer positions of the elements a layout stores.
template <typename visit>
void for_each_element(const matrix_layout& layout, visit&& at) {
  if (layout.kind == matrix_layout::scheme::full) {
    for (int j = 0; j < layout.cols; ++j) {
      for (int i = 0; i < layout.rows; ++i) {
        at(j * layout.lda + i);
      }
    }
    return;
  }
  // The callback returns true each time, so the walk is not cut short and the visitor needs no
  // return value of its own.
  walk_stored(layout, [&at](int stored, int) {
    at(stored);
    return true;
  });
}

// Visits the `len` used positions of a vector with increment inc.
template <typename visit>
void for_each_used(int len, int inc, visit&& at) {
  // The sign of the increment only decides the order in which the kernel numbers the elements; the
  // set of occupied positions is the same. With increment 0 each visit lands on position 0.
  const int step = std::abs(inc);
  for (int c = 0; c < len; ++c) {
    at(c * step);
  }
}

// Whether element (i, j), from 0, lies outside the triangle a call may write.
bool outside_written(matrix_layout::triangle written, int i, int j) {
  // The diagonal, i equal to j, belongs to both triangles and so is not reported as outside in
  // either.
  return (written == matrix_layout::triangle::upper && i > j) ||
         (written == matrix_layout::triangle::lower && i < j);
}

// Copies the `len` used positions of a vector with increment inc.
void copy_used(const float* from, float* to, int len, int inc) {
  const int step = std::abs(inc);
  for (int c = 0; c < len; ++c) {
    to[c * step] = from[c * step];
  }
}

// Treats the vector as a matrix of one row whose columns lie |inc| apart, so the gaps between
// elements take no part in the comparison. Writes into the gaps are noted by take_back instead.
bool vector_unchanged(const float* copy, const float* live, int len, int inc) {
  if (len <= 0 || inc == 0) {
    return true;
  }
  return lse(copy, live, 1, len, std::abs(inc));
}

// Makes one argument of a valid case invalid: an option '/' (or, for the
// dialect cases, its lower-case letter), a dimension -1, a leading dimension
// one less than the smallest valid one.
void spoil(case_values& v, const case_shape& shape, argument which, bool lower_case) {
  // The conversion to unsigned char is needed because tolower is undefined for negative values
  // other than EOF, which a signed char could produce.
  const auto option = [lower_case](char& c) {
    c = lower_case ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '/';
  };
  const matrix_layout& layout = shape.matrix;
  switch (which) {
    case argument::uplo:
      option(v.uplo);
      break;
    case argument::trans:
      option(v.trans);
      break;
    case argument::diag:
      option(v.diag);
      break;
    case argument::m:
      v.m = -1;
      break;
    case argument::n:
      v.n = -1;
      break;
    case argument::k:
      v.k = -1;
      break;
    case argument::kl:
      v.kl = -1;
      break;
    case argument::ku:
      v.ku = -1;
      break;
    case argument::lda:
      // A family's own minimum takes precedence. Otherwise a band with lower 1 and upper 2 needs 4
      // rows and gets 3, and a full array of 5 rows gets 4. The max keeps the minimum at 1 for an
      // array without rows, so the spoiled value is then 0.
      v.lda = (shape.least_lda > 0                          ? shape.least_lda
               : layout.kind == matrix_layout::scheme::band ? layout.lower + layout.upper + 1
                                                            : std::max(1, layout.rows)) -
              1;
      break;
    default:
      break;
  }
}

}  // namespace

// Must list the same arguments that spoil has a case for. An argument accepted here but ignored
// there would run an unaltered, valid call that run_case treats as invalid, and its legitimate
// output would be recorded as a failure.
bool spoilable(argument which) {
  switch (which) {
    case argument::uplo:
    case argument::trans:
    case argument::diag:
    case argument::m:
    case argument::n:
    case argument::k:
    case argument::kl:
    case argument::ku:
    case argument::lda:
      return true;
    default:
      return false;
  }
}

// Indices count from 0, and a value other than 'U' is taken as lower, which visits the strict
// upper triangle. For 'U' with n 3 and lda 4 the visited positions are 1, 2 and 6.
void other_triangle(char uplo, int n, int lda, const std::function<void(int)>& at) {
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      if (uplo == 'U' ? i > j : i < j) {
        at(j * lda + i);
      }
    }
  }
}

bool is_option(argument which) {
  return which == argument::uplo || which == argument::trans || which == argument::diag;
}

// Keeps references to the caller's grade, flag and work area, so these must outlive the object.
// Through them the result of each grading reaches the checker_run without being passed back.
grading::grading(int bits, float& grade, bool& failed, work_area& arrays)
    : bits_(bits), grade_(grade), failed_(failed), arrays_(arrays) {}

float* grading::errors() { return arrays_.grading.data(); }
// The two halves share one region, so a family that fills more than max_components errors would
// run into the bounds.
float* grading::bounds() { return arrays_.grading.data() + max_components; }

// The count k is shared by all components, so it ends at what the worst one needs. With rounding
// to nearest even, a bound of 1 and an error of 2^-20 give k = 4: 2^-23 still moves the bound,
// 2^-24 does not. Errors that are all zero, or a count of 0, give k = 0.
bool grading::grade_components(int count) {
  const float* e = errors();
  const float* g = bounds();
  const float zero = 0.0f;
  int k = 0;
  float f = 1.0f;
  bool capped = false;
  for (;;) {
    // The cap is tested before the components, so reaching bits_ halvings counts as failure
    // without another look at the errors. With 24 bits the largest grade that passes is 23.
    if (k >= bits_) {
      capped = true;
      break;
    }
    bool all_vanish = true;
    for (int i = 0; i < count; ++i) {
      // The product and the sum are formed in double and rounded to single once at the end.
      // Single-precision intermediates would round more than once and could change which halving
      // first leaves the bound untouched.
      const float t = to_single(static_cast<double>(std::fabs(e[i])) * f + g[i]);
      const float d = to_single(sdiff(t, g[i]));
      if (!lse(&d, &zero, 1, 1, 1)) {
        // A single surviving component is enough to halve the factor, and the scan then starts
        // again from component 0 with the smaller one.
        f = f * 0.5f;
        ++k;
        all_vanish = false;
        break;
      }
    }
    if (all_vanish) {
      break;
    }
  }
  // The grade is a running maximum over columns and cases, and the flag is set but not cleared
  // here, so a later good result cannot hide an earlier bad one.
  grade_ = std::max(grade_, static_cast<float>(k));
  if (capped) {
    failed_ = true;
  }
  return capped;
}

bool run_wider_cases(checker_run& run, const case_family& family, const case_values& base,
                     const wider_forms& forms) {
  const case_variant further{case_variant::kind::further, poisons[0]};
  if (forms.alpha) {
    // Beta and incy are paired by index, not crossed: beta 0 runs with incy -2, 1 with -1, 0.3
    // with 1 and 0 again with 2. The two tables must therefore keep the same length.
    const std::size_t betas = forms.beta ? further_bet.size() : 1;
    for (std::size_t q = 0; q < betas; ++q) {
      // Each case starts from a fresh copy of base, so changes from one case do not carry over
      // into the next.
      case_values values = base;
      values.alpha = 0.0f;
      if (forms.beta) {
        values.beta = further_bet[q];
        values.incy = further_output_inc[q];
      }
      if (!run.run_case(family, values, further)) {
        return false;
      }
    }
  }
  if (forms.lda) {
    case_values values = base;
    values.lda_excess = 2;
    if (!run.run_case(family, values, further)) {
      return false;
    }
  }
  if (forms.band) {
    for (const int excess : {1, 2}) {
      case_values values = base;
      values.band_excess = excess;
      if (!run.run_case(family, values, further)) {
        return false;
      }
    }
  }
  return true;
}

void case_family::shape_matrix(matrix_buffer&, const case_values&) const {}

int case_family::zero_element(const case_values& values, const case_shape& shape) const {
  // Integer division gives element 2 for a length of 5 and element 1 for a length of 2. The result
  // 0 tells run_case to leave x as generated.
  return shape.x_length > 1 && values.incx != 0 ? shape.x_length / 2 : 0;
}

void case_family::unread_positions(const case_values&, const case_shape&,
                                   const std::function<void(int)>&) const {}

// The snapshot name is held as a view, so the characters behind line.snapshot_name must stay alive
// as long as the run, as must the context.
checker_run::checker_run(checker_context& context, const checker_line& line)
    : context_(context),
      number_(line.number),
      name_(name_field(line.name)),
      bits_(line.bits),
      snapshot_name_(line.snapshot_name),
      snapshot_unit_(line.snapshot_unit),
      summary_unit_(line.summary_unit) {}

bool checker_run::begin(bool selects_kernel) {
  verdict_.failed = false;
  if (number_ < 0 || !selects_kernel) {
    // The sign is only a request not to test, so -3 is printed as 3. Widening to long long first
    // keeps the absolute value of the smallest int representable.
    context_.files.write_line(
        summary_unit_,
        concatenate({verdict_start(std::llabs(static_cast<long long>(number_))), "NOT TESTED."}));
    return false;
  }
  verdict_.grade = 0.0f;
  restart_ = true;
  return true;
}

// The generator is not restarted, so the further grid continues the sequence where the fixed grid
// left it. The fixed grid's grade stays in verdict_ until finish combines the two.
void checker_run::begin_further() {
  further_ = true;
  further_grade_ = 0.0f;
}

// The index a is passed on as the position in the argument list, which run_case uses to find what
// to spoil. When run_case returns false it has already written its verdict, so finish must not add
// a second one.
void checker_run::finish_further(const case_family& family, const case_values& base) {
  const std::span<const argument> list = family.arguments();
  for (std::size_t a = 0; a < list.size(); ++a) {
    if (spoilable(list[a]) &&
        !run_case(family, base, {case_variant::kind::invalid_alone, 0.0f, static_cast<int>(a)})) {
      return;
    }
  }
  for (std::size_t a = 0; a < list.size(); ++a) {
    if (is_option(list[a]) &&
        !run_case(family, base, {case_variant::kind::dialect, 0.0f, static_cast<int>(a)})) {
      return;
    }
  }
  finish();
}

// The values are taken by copy because prepare fills in fields, spoil alters one and the kernel
// receives their addresses; the caller's grid values stay intact.
bool checker_run::run_case(const case_family& family, case_values values,
                           const case_variant& variant) {
  case_shape shape;
  if (!family.prepare(values, shape)) {
    return true;
  }
  const bool dialect = variant.what == case_variant::kind::dialect;
  // Spoiling comes after prepare, so the shape still describes the valid case and the arrays are
  // filled and compared at their proper sizes. Done earlier, prepare would derive the shape from
  // the bad argument and could overwrite a spoiled leading dimension.
  if (dialect || variant.what == case_variant::kind::invalid_alone) {
    spoil(values, shape, family.arguments()[static_cast<std::size_t>(variant.spoiled)], dialect);
    shape.invalid = true;
  }
  // Written before the call, so that if the kernel ends the process the file still shows the
  // arguments it was given.
  if (snapshot_unit_ > 0 && !write_snapshot(family, values)) {
    return false;
  }
  if (shape.generate) {
    generate(family, values, shape);
    const int zero =
        variant.what == case_variant::kind::further ? family.zero_element(values, shape) : 0;
    if (zero > 0) {
      // The zero is placed before save, so the saved copy used for grading holds it too. For
      // element 2 of 5, increment 2 gives position 2 and increment -2 gives position 6.
      workspace_->arrays.x[kernel_position(zero, shape.x_length, values.incx)] = 0.0f;
    }
  }
  // From here the order is fixed: saved must hold what the kernel is about to receive, save must
  // fill region 1 before build_storage reads it, and take_back must run before the checks, because
  // they and the grading work on the buffers it refills.
  const case_values saved = values;
  save(values, shape);
  build_storage(shape.matrix);
  hand_over(family, saved, shape, variant);
  family.call(context_.kernels, values,
              {workspace_->guarded.matrix.data(), workspace_->guarded.x.data(),
               workspace_->guarded.y.data()});
  take_back(saved, shape);

  bool changed = false;
  const std::span<const argument> list = family.arguments();
  for (std::size_t a = 0; a < list.size(); ++a) {
    const int number = static_cast<int>(a) + 1;
    // A write outside the elements fails the case whatever its kind, even for the output argument
    // or a lower-case option. The argument gets this one record, and its elements are not compared
    // as well.
    if (written_outside(list[a])) {
      write_argument_record(family, values, number, " WAS CHANGED OUTSIDE ITS ELEMENTS.");
      changed = true;
      continue;
    }
    // Only a valid call may change its output. With invalid input the output is compared like the
    // other arguments.
    if (!shape.invalid && list[a] == family.output()) {
      continue;
    }
    if (!unchanged(list[a], values, saved, shape)) {
      if (dialect) {
        accepts_lower_case_ = true;
        continue;
      }
      write_argument_record(
          family, values, number,
          shape.invalid ? " WAS CHANGED WITH INVALID INPUT." : " WAS CHANGED WHILE COMPUTING");
      changed = true;
    }
  }
  // The loop runs through the whole list first, so several changed arguments each get a record
  // before the one failed line.
  if (changed) {
    verdict_.failed = true;
    write_failed_line();
    return false;
  }
  if (shape.invalid) {
    return true;
  }

  // Both branches name float members, so the conditional yields the member itself and not a copy;
  // the grading loop updates the grade of the current grid directly.
  grading loop(bits_, further_ ? further_grade_ : verdict_.grade, verdict_.failed,
               workspace_->arrays);
  family.grade(loop, workspace_->arrays, saved, shape, matrix_);
  // The flag can only have been set by the grading at this point, since a changed argument has
  // already returned. The verdict is then the loss-grade line showing the cap, not the failed
  // line.
  if (verdict_.failed) {
    finish();
    return false;
  }
  return true;
}

void checker_run::finish() {
  const float shown = further_ ? further_grade_ : verdict_.grade;
  context_.files.write_line(
      summary_unit_, concatenate({verdict_start(number_), further_ ? "FURTHER GRID " : "",
                                  "RECEIVED A LOSS GRADE OF ", real_field(shown, 5, 2), " OUT OF ",
                                  integer_field(bits_, 3)}));
  if (further_ && accepts_lower_case_) {
    context_.files.write_line(summary_unit_,
                              concatenate({verdict_start(number_), "ACCEPTS LOWER-CASE OPTIONS."}));
  }
  // This matters for the further grid, whose grade is folded into the verdict here; for the fixed
  // grid both values are the same.
  verdict_.grade = std::max(verdict_.grade, shown);
}

bool checker_run::write_snapshot(const case_family& family, const case_values& values) {
  file_units& files = context_.files;
  const int unit = snapshot_unit_;
  // Each case replaces the record of the one before: a file left under this name is removed so
  // that the following open can create it anew.
  if (files.open(unit, snapshot_name_, file_status::old_file)) {
    files.close(unit, close_mode::remove);
  }
  if (!files.open(unit, snapshot_name_, file_status::new_file)) {
    smessg(files, 0, message::snapshot_not_created);
    verdict_.failed = true;
    write_failed_line();
    return false;
  }
  // The record's lines are gathered and reach the file in one write.
  snapshot_record_.clear();
  files.set_line_sink(
      unit, [this](std::string_view line) { snapshot_record_.emplace_back(line); }, false);
  try {
    // This line goes straight into the record, and the family's lines follow it through the sink,
    // which keeps them in order.
    snapshot_record_.push_back(concatenate({" IN SUBPROGRAM ", name_}));
    family.snapshot_lines(files, unit, values);
    write_further_lda(family, unit, values);
  } catch (...) {
    // The sink captures this run, so it must be taken off on the throwing path too; left in place,
    // it could later be called after the run is gone.
    files.set_line_sink(unit, {}, true);
    throw;
  }
  files.set_line_sink(unit, {}, true);
  files.write_lines(unit, snapshot_record_);
  files.close(unit, close_mode::keep);
  return true;
}

// The matrix, x and y draw on one generator in this order. Reordering the calls, or adding one,
// changes the data of this case and of those after it. The restart is requested for the first
// generated case of the run only.
void checker_run::generate(const case_family& family, const case_values& values,
                           const case_shape& shape) {
  const matrix_layout& full = shape.matrix;
  smake(workspace_->generator, matrix_.data(), full.rows, full.cols, full.lda, restart_, 0.0f);
  restart_ = false;
  family.shape_matrix(matrix_, values);
  // A vector is generated as a matrix of one row with leading dimension |incx|, which puts its
  // elements at 0, |incx|, 2|incx| and so on. The max gives increment 0 a usable leading
  // dimension.
  smake(workspace_->generator, workspace_->arrays.x.data(), 1, shape.x_length,
        std::max(std::abs(values.incx), 1), false, 500.0f);
  // The position counts from 0: for a length of 5 it is element 2, at position 1. This applies in
  // both grids, independently of zero_element.
  if (shape.x_length > 1 && values.incx == 1) {
    workspace_->arrays.x[shape.x_length / 2 - 1] = 0.0f;
  }
  if (shape.has_y) {
    smake(workspace_->generator, workspace_->arrays.y.data(), 1, shape.y_length,
          std::max(std::abs(values.incy), 1), false, 0.0f);
  }
}

void checker_run::save(const case_values& values, const case_shape& shape) {
  const matrix_layout& full = shape.matrix;
  // Whole columns are copied, including rows beyond the matrix up to lda. The bounds keep the
  // count within the region and turn a negative extent into an empty copy.
  const int extent = std::min(full.lda * full.cols, region_length);
  std::copy_n(matrix_.begin(), std::max(extent, 0), workspace_->arrays.matrix_copy.begin());
  copy_used(workspace_->arrays.x.data(), workspace_->arrays.x_copy.data(), shape.x_length,
            values.incx);
  if (shape.has_y) {
    copy_used(workspace_->arrays.y.data(), workspace_->arrays.y_copy.data(), shape.y_length,
              values.incy);
  }
}

void checker_run::build_storage(const matrix_layout& layout) {
  // Reads from region 1 because the band or packed elements are written over the full matrix in
  // the same buffer, which may destroy elements still to be moved. For full storage nothing is
  // visited and the matrix stays as generated.
  walk_stored(layout, [this](int stored, int full) {
    matrix_[stored] = workspace_->arrays.matrix_copy[full];
    return true;
  });
}

void checker_run::hand_over(const case_family& family, const case_values& values,
                            const case_shape& shape, const case_variant& variant) {
  for_each_element(shape.matrix,
                   [this](int p) { workspace_->guarded.matrix.place(p, matrix_[p]); });
  for_each_used(shape.x_length, values.incx,
                [this](int p) { workspace_->guarded.x.place(p, workspace_->arrays.x[p]); });
  if (shape.has_y) {
    for_each_used(shape.y_length, values.incy,
                  [this](int p) { workspace_->guarded.y.place(p, workspace_->arrays.y[p]); });
  }
  // Cleared before the early return; otherwise take_back would look for the poison of an earlier
  // case in a call that was given none.
  poisoned_.clear();
  if (variant.what != case_variant::kind::further) {
    return;
  }
  poison_ = variant.poison;
  // Runs after the true values are placed, so the poison replaces them in the guarded copy alone,
  // while matrix_ keeps them for grading.
  family.unread_positions(values, shape, [this](int p) {
    poisoned_.push_back(p);
    workspace_->guarded.matrix.place(p, poison_);
  });
  // With beta 0 the kernel must set y without reading it: a product of 0 and NaN or infinity is
  // NaN and would show up in the graded result. These positions are not listed in poisoned_,
  // because a correct call overwrites them.
  if (shape.has_y && family.output() == argument::y && same_real(values.beta, 0.0f)) {
    for_each_used(shape.y_length, values.incy,
                  [this](int p) { workspace_->guarded.y.place(p, poison_); });
  }
}

// Takes the elements back into the buffer and regions 2 and 4, and notes
// which arrays were written outside their elements: in the guard zones, the
// gaps of a vector, the positions of the buffer that hold no element, and,
// for a valid call on an output matrix, the triangle it may not write.
void checker_run::take_back(const case_values& values, const case_shape& shape) {
  const matrix_layout& layout = shape.matrix;
  // Poisoned positions must still hold the poison; the buffer keeps its
  // true values there.
  bool poison_kept = true;
  for (const int p : poisoned_) {
    poison_kept = poison_kept && workspace_->guarded.matrix.holds(p, poison_);
  }
  for_each_element(layout, [this](int p) {
    const float value = workspace_->guarded.matrix.take(p);
    // The result at a poisoned position is left out, so neither the comparison with region 1 nor
    // the grading meets a NaN or infinity put there by hand_over.
    if (std::find(poisoned_.begin(), poisoned_.end(), p) == poisoned_.end()) {
      matrix_[p] = value;
    }
  });
  matrix_outside_ = !workspace_->guarded.matrix.intact() || !poison_kept;
  for_each_used(shape.x_length, values.incx,
                [this](int p) { workspace_->arrays.x[p] = workspace_->guarded.x.take(p); });
  x_outside_ = !workspace_->guarded.x.intact();
  y_outside_ = false;
  if (shape.has_y) {
    for_each_used(shape.y_length, values.incy,
                  [this](int p) { workspace_->arrays.y[p] = workspace_->guarded.y.take(p); });
    y_outside_ = !workspace_->guarded.y.intact();
  }
  if (shape.invalid || layout.written == matrix_layout::triangle::whole) {
    return;
  }
  // For a valid call run_case does not compare the output argument, so this is where a change in
  // the forbidden triangle is found. For an upper triangle of order 3 the elements checked are
  // (1,0), (2,0) and (2,1), counted from 0.
  for (int j = 0; j < layout.cols; ++j) {
    for (int i = 0; i < layout.rows; ++i) {
      const int p = j * layout.lda + i;
      if (outside_written(layout.written, i, j) &&
          !same_real(matrix_[p], workspace_->arrays.matrix_copy[p])) {
        matrix_outside_ = true;
      }
    }
  }
}

bool checker_run::written_outside(argument which) const {
  switch (which) {
    case argument::matrix:
      return matrix_outside_;
    case argument::x:
      return x_outside_;
    case argument::y:
      return y_outside_;
    // Scalars have no surrounding storage that is watched; a change in them is found by unchanged.
    default:
      return false;
  }
}

// Lengths and increments come from the shape and the saved values, not from the live ones, so a
// kernel that overwrote incx cannot misdirect the comparison of x.
bool checker_run::unchanged(argument which, const case_values& values, const case_values& saved,
                            const case_shape& shape) const {
  switch (which) {
    case argument::uplo:
      return values.uplo == saved.uplo;
    case argument::trans:
      return values.trans == saved.trans;
    case argument::diag:
      return values.diag == saved.diag;
    case argument::m:
      return values.m == saved.m;
    case argument::n:
      return values.n == saved.n;
    case argument::k:
      return values.k == saved.k;
    case argument::kl:
      return values.kl == saved.kl;
    case argument::ku:
      return values.ku == saved.ku;
    case argument::lda:
      return values.lda == saved.lda;
    case argument::incx:
      return values.incx == saved.incx;
    case argument::incy:
      return values.incy == saved.incy;
    case argument::alpha:
      return same_real(values.alpha, saved.alpha);
    case argument::beta:
      return same_real(values.beta, saved.beta);
    case argument::x:
      return vector_unchanged(workspace_->arrays.x_copy.data(), workspace_->arrays.x.data(),
                              shape.x_length, saved.incx);
    case argument::y:
      return vector_unchanged(workspace_->arrays.y_copy.data(), workspace_->arrays.y.data(),
                              shape.y_length, saved.incy);
    case argument::matrix: {
      const matrix_layout& layout = shape.matrix;
      if (layout.kind == matrix_layout::scheme::full) {
        return lse(workspace_->arrays.matrix_copy.data(), matrix_.data(), layout.rows, layout.cols,
                   layout.lda);
      }
      bool equal = true;
      // The stored elements are compared with their counterparts in the full copy, as no copy in
      // band or packed form is kept. The walk ends at the first difference.
      walk_stored(layout, [this, &equal](int stored, int full) {
        equal = same_real(matrix_[stored], workspace_->arrays.matrix_copy[full]);
        return equal;
      });
      return equal;
    }
  }
  // Each enumerator returns above; this serves a value outside the enumeration.
  return true;
}

void checker_run::write_argument_record(const case_family& family, const case_values& values,
                                        int number, std::string_view what_happened) {
  file_units& files = context_.files;
  const int unit = summary_unit_;
  // The record prints the live values, so a scalar the kernel changed appears as the kernel left
  // it. The failed line is left to run_case, which writes it once after the records.
  files.write_line(unit, concatenate({" IN SUBPROGRAM ", name_}));
  files.write_line(unit, concatenate({" ARGUMENT ", integer_field(number, 2), what_happened}));
  family.argument_lines(files, unit, values);
  write_further_lda(family, unit, values);
}

// The further grid varies the leading dimension, which the fixed grid's
// records leave out: its records end with it.
void checker_run::write_further_lda(const case_family& family, int unit,
                                    const case_values& values) {
  const std::span<const argument> list = family.arguments();
  // The list is searched because a kernel without a leading dimension among its arguments has none
  // to report.
  if (further_ && std::find(list.begin(), list.end(), argument::lda) != list.end()) {
    context_.files.write_line(unit, concatenate({" LDA = ", integer_field(values.lda, 4)}));
  }
}

std::string checker_run::verdict_start(long long number) const {
  return concatenate({" ", integer_field(number, 2), " SUBPROGRAM ", name_, "  "});
}

void checker_run::write_failed_line() {
  context_.files.write_line(
      summary_unit_,
      concatenate({verdict_start(number_), further_ ? "FURTHER GRID FAILED." : "FAILED."}));
}

}  // namespace kestrun::blas2test::internal
