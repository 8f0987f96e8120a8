// The procedure every checker follows, written once: entry and not-tested
// line, snapshot step, data generation, saving, call, the invalid-input and
// computing checks, the grading loop and the verdict lines. What differs
// between the checkers is supplied by a case_family.
//
// A checker builds one case_family for the kernel its subprogram number
// selects, opens a checker_run, hands it the cases of its grid in order and
// stops as soon as run_case says so:
//
//   checker_run run(context, number, name, bits, snapshot_name, units, grade, failed);
//   if (!run.begin(family != nullptr)) return;
//   for (...grid...) { if (!run.run_case(*family, values)) return; }
//   run.finish();
#ifndef KESTRUN_BLAS2TEST_CHECKERS_CHECKER_PROTOCOL_H
#define KESTRUN_BLAS2TEST_CHECKERS_CHECKER_PROTOCOL_H

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "blas2test/checkers.h"
#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"

namespace kestrun::blas2test::internal {

inline constexpr int region_length = 4096;
// Region 6 holds the errors in its first half and the bounds in its second.
inline constexpr int max_components = 2048;

// The work area shared by the checkers, one checker call at a time. A vector
// of length len with increment inc occupies positions 0, |inc|, ...,
// (len-1)*|inc| of its region; the kernel's element i (from 1) lies at
// kernel_position(i, len, inc).
struct work_area {
  std::array<float, region_length> matrix_copy;  // region 1: the matrix in full storage
  std::array<float, region_length> x;            // region 2: x handed to the kernel
  std::array<float, region_length> x_copy;       // region 3
  std::array<float, region_length> y;            // region 4: y handed to the kernel
  std::array<float, region_length> y_copy;       // region 5
  std::array<float, region_length> grading;      // region 6: errors, then bounds
};
extern work_area arrays;

// The matrix argument as the kernel receives it; local to one checker call.
using matrix_buffer = std::array<float, region_length>;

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
};

// Where the stored elements of the matrix argument lie in the matrix buffer,
// relative to the full matrix of `rows` x `cols` with leading dimension lda
// kept in region 1.
//  - full: element (i, j) at the same position in both.
//  - band: for each column j, rows max(1, j - upper) to min(rows, j + lower);
//    element (i, j) at zero-based position (j-1)*lda + diagonal_row + i - j.
//  - packed: column by column, rows 1 to j (packed_upper) or j to rows, at
//    consecutive positions from 0.
struct matrix_layout {
  enum class scheme { full, band, packed };
  scheme kind = scheme::full;
  int rows = 0;
  int cols = 0;
  int lda = 1;
  int lower = 0;
  int upper = 0;
  int diagonal_row = 0;
  bool packed_upper = false;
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
};

// The grading loop over the components of one result (or one column of it).
class grading {
 public:
  grading(int bits, float& grade, bool& failed);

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
  // Calls the kernel with the addresses of `values`, the buffer and regions 2
  // and 4.
  virtual void call(const kernel_set& kernels, case_values& values,
                    matrix_buffer& matrix) const = 0;
  // Fills errors and bounds from the saved copies and the results and runs
  // the grading loop over them (once, or once per column). Returns whether
  // the cap was reached; grading then ends.
  virtual bool grade(grading& loop, const case_values& saved, const case_shape& shape,
                     const matrix_buffer& matrix) const = 0;
};

// One checker call: its argument list and the state the protocol keeps.
class checker_run {
 public:
  checker_run(checker_context& context, int number, std::string_view name, int bits,
              std::string_view snapshot_name, std::array<int, 2> units, float& grade, bool& failed);

  // Clears the failure flag. With a negative number, or a number that
  // selects no kernel (`selects_kernel` false), writes the not-tested line
  // and returns false; otherwise sets the loss grade to 0 and returns true.
  bool begin(bool selects_kernel);
  // Runs one case of the grid. False: the verdict line is written and the
  // checker must return.
  bool run_case(const case_family& family, case_values values);
  // Writes the loss-grade line after the last case.
  void finish();

 private:
  bool write_snapshot(const case_family& family, const case_values& values);
  void generate(const case_family& family, const case_values& values, const case_shape& shape);
  void save(const case_values& values, const case_shape& shape);
  void build_storage(const matrix_layout& layout);
  bool unchanged(argument which, const case_values& values, const case_values& saved,
                 const case_shape& shape) const;
  void write_argument_record(const case_family& family, const case_values& values, int number,
                             bool invalid);
  std::string verdict_start(long long number) const;
  void write_failed_line();

  checker_context& context_;
  int number_;
  std::string name_;
  int bits_;
  std::string_view snapshot_name_;
  std::array<int, 2> units_;
  float& grade_;
  bool& failed_;
  bool restart_ = true;
  matrix_buffer matrix_;
};

}  // namespace kestrun::blas2test::internal

#endif  // KESTRUN_BLAS2TEST_CHECKERS_CHECKER_PROTOCOL_H
