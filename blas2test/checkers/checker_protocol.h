// The procedure every checker follows, written once: entry and not-tested
// line, snapshot step, data generation, saving, call, the invalid-input and
// computing checks, the grading loop and the verdict lines. What differs
// between the checkers is supplied by a case_family.
//
// A checker builds one case_family for the kernel its subprogram number
// selects, opens a checker_run, hands it the cases of its grid in order and
// stops as soon as run_case says so:
//
//   checker_run run(context, line);
//   if (!run.begin(family != nullptr)) return run.verdict();
//   for (...grid...) { if (!run.run_case(*family, values)) return run.verdict(); }
//   run.finish();
//   return run.verdict();
#ifndef KESTRUN_BLAS2TEST_CHECKERS_CHECKER_PROTOCOL_H
#define KESTRUN_BLAS2TEST_CHECKERS_CHECKER_PROTOCOL_H

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "blas2test/checkers.h"
#include "blas2test/checkers/guard_zones.h"
#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"
#include "blas2test/test_data.h"

namespace kestrun::blas2test::internal {

inline constexpr int region_length = guarded_region_length;
// Region 6 holds the errors in its first half and the bounds in its second.
inline constexpr int max_components = 2048;

// The work area of one checker call. A vector of length len with increment
// inc occupies positions 0, |inc|, ..., (len-1)*|inc| of its region; the
// kernel's element i (from 1) lies at kernel_position(i, len, inc).
struct work_area {
  std::array<float, region_length> matrix_copy;  // region 1: the matrix in full storage
  std::array<float, region_length> x;            // region 2: x handed to the kernel
  std::array<float, region_length> x_copy;       // region 3
  std::array<float, region_length> y;            // region 4: y handed to the kernel
  std::array<float, region_length> y_copy;       // region 5
  std::array<float, region_length> grading;      // region 6: errors, then bounds
};

// Everything a checker call works in besides its matrix buffer: the work
// area, the guarded arrays the kernel receives and the test-data generator.
// Owned by the call, so that nothing is shared between checker calls and a
// checker can run any number of times in one process.
struct checker_workspace {
  work_area arrays;
  guarded_arguments guarded;
  generator_state generator;
};

// The matrix argument in the kernel's storage scheme; local to one checker
// call. The kernel receives a guarded copy of its elements (guard_zones.h).
using matrix_buffer = std::array<float, region_length>;

// The arrays handed to the kernel: position 0 of the guarded matrix, x and y.
struct kernel_arrays {
  float* matrix;
  float* x;
  float* y;
};

// Zero-based position of element i (1 to len) of a vector with increment inc:
// i-1 steps of |inc| from the start for inc > 0, len-i steps for inc <= 0.
inline int kernel_position(int i, int len, int inc) {
  return inc > 0 ? (i - 1) * inc : (len - i) * -inc;
}

// The kernel arguments an argument list can name.
enum class argument {
  uplo,
  trans,
  diag,
  m,
  n,
  k,
  kl,
  ku,
  alpha,
  matrix,
  lda,
  x,
  incx,
  beta,
  y,
  incy
};

// The argument variables of one case. The kernel receives their addresses, so
// a kernel that writes an argument it must not write is seen in them.
struct case_values {
  char uplo = ' ';
  char trans = ' ';
  char diag = ' ';
  int m = 0;
  int n = 0;
  int k = 0;
  int kl = 0;
  int ku = 0;
  int lda = 0;
  int incx = 0;
  int incy = 0;
  float alpha = 0.0f;
  float beta = 0.0f;
  // Further grid only, read by prepare: positions added to the smallest
  // leading dimension, and to the band widths beyond the matrix (KL = M - 1 +
  // band_excess, KU = N - 1 + band_excess, K = N - 1 + band_excess).
  int lda_excess = 0;
  int band_excess = 0;
};

// Where the stored elements of the matrix argument lie in the matrix buffer,
// relative to the full matrix of `rows` x `cols` with leading dimension lda
// kept in region 1.
//  - full: element (i, j) at the same position in both.
//  - band: for each column j, rows max(1, j - upper) to min(rows, j + lower);
//    element (i, j) at zero-based position (j-1)*lda + diagonal_row + i - j.
//  - packed: column by column, rows 1 to j (packed_upper) or j to rows, at
//    consecutive positions from 0.
// `written`: for an output matrix in full storage, the triangle (diagonal
// included) that a valid call may write; the kernel must leave the other
// elements as they were.
struct matrix_layout {
  enum class scheme { full, band, packed };
  enum class triangle { whole, upper, lower };
  scheme kind = scheme::full;
  int rows = 0;
  int cols = 0;
  int lda = 1;
  int lower = 0;
  int upper = 0;
  int diagonal_row = 0;
  bool packed_upper = false;
  triangle written = triangle::whole;
};

// Sizes of one case, derived from its values before the call.
struct case_shape {
  matrix_layout matrix;
  int x_length = 0;
  int y_length = 0;
  bool has_y = false;
  // Every dimension positive: data are generated. Otherwise the work storage
  // keeps what earlier cases left in it.
  bool generate = false;
  // A dimension at most 0 or the option '/': every argument must come back
  // unchanged, and the case is not graded.
  bool invalid = false;
  // The smallest leading dimension the kernel accepts, when it is not the
  // rows of a full array or the rows of a band (0).
  int least_lda = 0;
};

// How a case departs from the cases of the fixed grid; all but `fixed`
// belong to the further grid of --thorough.
struct case_variant {
  enum class kind {
    fixed,
    // An exact zero in x at every increment, and `poison` (NaN or infinity)
    // in every position that must not be read: the family's unread matrix
    // positions, and y when beta is 0. Poisoned input positions must come
    // back as they were; the grading sees the true values.
    further,
    // The argument at index `spoiled` of the argument list made invalid
    // (an option '/', a dimension -1, a leading dimension one too small),
    // every other argument valid: nothing may change.
    invalid_alone,
    // The option at index `spoiled` in lower case, which the kernels treat as
    // invalid: a library that changes anything is noted, not failed.
    dialect,
  };
  kind what = kind::fixed;
  float poison = 0.0f;
  int spoiled = -1;
};

// Values of the further grids. Increments include 0 where the vector is only
// read; x with increment 0 is then one element at position 0.
inline constexpr std::array<int, 5> further_inc{-2, -1, 0, 1, 2};
inline constexpr std::array<float, 5> further_alf{-1.0f, 2.0f, 0.3f, 0.3f, 1.0f};
inline constexpr std::array<int, 4> further_output_inc{-2, -1, 1, 2};
inline constexpr std::array<float, 4> further_bet{0.0f, 1.0f, 0.3f, 0.0f};
inline constexpr std::array<int, 3> further_dim{1, 2, 5};
inline constexpr std::array<float, 2> poisons{std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity()};

// Visits the buffer positions of the strict triangle of an n-by-n full array
// that UPLO `uplo` leaves unreferenced.
void other_triangle(char uplo, int n, int lda, const std::function<void(int)>& at);

// Whether an argument can be spoiled for an invalid-alone case, and whether it
// is an option (for the dialect cases).
bool spoilable(argument which);
bool is_option(argument which);

// The grading loop over the components of one result (or one column of it).
class grading {
 public:
  grading(int bits, float& grade, bool& failed, work_area& arrays);

  // Errors E(i) - R(i) and bounds G(i), i from 0, for up to max_components.
  float* errors();
  float* bounds();

  // Finds the smallest number of halvings k after which every error, scaled
  // by 2^-k and added to its bound, leaves the bound unchanged in single
  // precision, for the first `count` components; stops at the precision bits
  // and then sets the failure flag. Folds k into the loss grade. Returns
  // whether the cap was reached.
  bool grade_components(int count);

 private:
  int bits_;
  float& grade_;
  bool& failed_;
  work_area& arrays_;
};

// A checker's side of the protocol, for the one kernel its number selected.
class case_family {
 public:
  virtual ~case_family() = default;

  // Fills the values derived from the grid values (leading dimension, band
  // widths) and the case's shape. False: the matrix does not fit the buffer
  // and the case is skipped without trace.
  virtual bool prepare(case_values& values, case_shape& shape) const = 0;
  // The kernel's arguments in call order, numbered from 1 in the records.
  virtual std::span<const argument> arguments() const = 0;
  // The argument a valid call may change.
  virtual argument output() const = 0;
  // Lines 2 onward of the snapshot record.
  virtual void snapshot_lines(file_units& files, int unit, const case_values& values) const = 0;
  // Lines 3 onward of an argument record, from the values after the call.
  virtual void argument_lines(file_units& files, int unit, const case_values& values) const = 0;
  // Shapes the freshly generated matrix (full storage) in place.
  virtual void shape_matrix(matrix_buffer& matrix, const case_values& values) const;
  // For the further grid: the element of x (from 1) that is set to an exact
  // zero, or 0 for none. By default element len/2, when x has at least two
  // elements and a nonzero increment.
  virtual int zero_element(const case_values& values, const case_shape& shape) const;
  // For the further grid: the buffer positions of matrix elements the kernel
  // must not read in this case (the other triangle of a full array, a unit
  // diagonal, the column of the zero element of x that the kernel skips).
  virtual void unread_positions(const case_values& values, const case_shape& shape,
                                const std::function<void(int)>& at) const;
  // Calls the kernel with the addresses of `values` and the guarded arrays,
  // which hold the elements of the buffer and of regions 2 and 4.
  virtual void call(const kernel_set& kernels, case_values& values,
                    const kernel_arrays& given) const = 0;
  // Fills errors and bounds from the saved copies in `arrays` and the results
  // and runs the grading loop over them (once, or once per column). Returns
  // whether the cap was reached; grading then ends.
  virtual bool grade(grading& loop, const work_area& arrays, const case_values& saved,
                     const case_shape& shape, const matrix_buffer& matrix) const = 0;
};

// One checker call: its argument list and the state the protocol keeps.
class checker_run {
 public:
  checker_run(checker_context& context, const checker_line& line);

  // The loss grade and the failure flag so far.
  checker_verdict verdict() const { return verdict_; }

  // Clears the failure flag. With a negative number, or a number that
  // selects no kernel (`selects_kernel` false), writes the not-tested line
  // and returns false; otherwise sets the loss grade to 0 and returns true.
  bool begin(bool selects_kernel);
  // Runs one case of the grid. False: the verdict line is written and the
  // checker must return.
  bool run_case(const case_family& family, case_values values, const case_variant& variant = {});
  // Writes the loss-grade line after the last case of the fixed grid, or the
  // further grid's outcome line after the last case of the further grid.
  void finish();

  // Starts the further grid: its own loss grade, and records, failed line and
  // outcome line that name it.
  void begin_further();
  // Ends the further grid with the cases that do not depend on the checker:
  // from the valid case `base`, each spoilable argument made invalid alone,
  // and each option in lower case; then the outcome line, unless a case
  // failed (its verdict is written then).
  void finish_further(const case_family& family, const case_values& base);

 private:
  bool write_snapshot(const case_family& family, const case_values& values);
  void generate(const case_family& family, const case_values& values, const case_shape& shape);
  void save(const case_values& values, const case_shape& shape);
  void build_storage(const matrix_layout& layout);
  void hand_over(const case_family& family, const case_values& values, const case_shape& shape,
                 const case_variant& variant);
  void take_back(const case_values& values, const case_shape& shape);
  bool written_outside(argument which) const;
  bool unchanged(argument which, const case_values& values, const case_values& saved,
                 const case_shape& shape) const;
  void write_argument_record(const case_family& family, const case_values& values, int number,
                             std::string_view what_happened);
  void write_further_lda(const case_family& family, int unit, const case_values& values);
  std::string verdict_start(long long number) const;
  void write_failed_line();

  checker_context& context_;
  std::unique_ptr<checker_workspace> workspace_ = std::make_unique<checker_workspace>();
  int number_;
  std::string name_;
  int bits_;
  std::string_view snapshot_name_;
  int snapshot_unit_;
  int summary_unit_;
  checker_verdict verdict_;
  bool restart_ = true;
  bool further_ = false;
  float further_grade_ = 0.0f;
  bool accepts_lower_case_ = false;
  matrix_buffer matrix_;
  // The lines of the snapshot record being written.
  std::vector<std::string> snapshot_record_;
  // The matrix positions poisoned in the current case, and their value.
  std::vector<int> poisoned_;
  float poison_ = 0.0f;
  // Which guarded arrays the last call wrote outside their elements.
  bool matrix_outside_ = false;
  bool x_outside_ = false;
  bool y_outside_ = false;
};

// What the further grid's wider cases of a kernel vary beyond its main loop.
struct wider_forms {
  bool alpha = false;  // ALPHA = 0, with each beta of the further grid when `beta`
  bool beta = false;
  bool lda = false;   // a leading dimension larger than the smallest
  bool band = false;  // a band wider than the matrix
};

// Runs the wider cases of one valid case `base` (sizes, options, increments
// set): ALPHA = 0 (a kernel may skip the product but not the beta pass, nor
// change A for an update), LDA two more than the smallest valid one, and the
// band widths one and two beyond the matrix. False when a case failed; the
// verdict is written then.
bool run_wider_cases(checker_run& run, const case_family& family, const case_values& base,
                     const wider_forms& forms);

}  // namespace kestrun::blas2test::internal

#endif  // KESTRUN_BLAS2TEST_CHECKERS_CHECKER_PROTOCOL_H
