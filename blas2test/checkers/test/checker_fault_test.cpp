// Each checker against kernels with one deliberate fault, and against the
// plain kernels, which must pass.
#include <gtest/gtest.h>

#include <string>

#include "blas2test/checkers.h"
#include "blas2test/checkers/test/checker_bench.h"
#include "blas2test/checkers/test/faulty_kernels.h"
#include "blas2test/checkers/test/plain_kernels.h"

namespace kestrun::blas2test::test {
namespace {

// Runs the checkers on kernel sets that are either plain or have one entry replaced by a faulty
// kernel, and compares the whole summary text and the failed flag with a table. Each table row
// carries the checker, the kernel number and name, the kernels and the expected outcome, so a new
// fault needs a row and no new test body. One fixture covers the fixed grid; the other switches on
// the further grid, where the summary gains further lines. The expected texts depend on the order
// in which the checkers walk their cases, because a record describes the case at which the checker
// stopped.
template <typename kernel>
kernel_set plain_but(kernel kernel_set::*member, kernel replacement) {
  // A fresh set for each call, so a replaced kernel cannot carry over into another row.
  kernel_set kernels = plain_kernels();
  // Pointer and replacement share one template type, so a kernel with a different signature does
  // not compile.
  kernels.*member = replacement;
  return kernels;
}

// One row of a table. number and name have to belong to the same kernel, and run has to be the
// checker that handles that number.
struct fault_case {
  const char* fault;
  checker run;
  int number;
  // Padded with blanks to six characters; the padding appears in the expected records, as in "SGER
  // " followed by a line end.
  const char* name;
  kernel_set kernels;
  const char* summary;  // the whole summary file the checker call leaves
  bool failed;
};

// GoogleTest finds this overload through the argument's namespace and prints the fault text for a
// failing row; without it the struct would be shown as raw bytes.
void PrintTo(const fault_case& c, std::ostream* out) { *out << c.fault; }

class CheckerFaults : public testing::TestWithParam<fault_case> {};

TEST_P(CheckerFaults, GivesTheExpectedRecordsAndVerdict) {
  const fault_case& c = GetParam();
  // A new bench for each row gives it a scratch directory and output stream of its own, so no
  // summary or snapshot is left over from another row.
  checker_bench bench;

  // bits is left at its default of 24, which is the "OUT OF  24" in the expected lines.
  const checker_outcome outcome = bench.run(c.kernels, c.run, c.number, c.name);

  // Compares the full text, so an additional, missing or differently spaced line fails the test
  // even when the verdict is right.
  EXPECT_EQ(outcome.summary, c.summary);
  EXPECT_EQ(outcome.failed, c.failed);
}

// Two kinds of failure appear here. A wrong result gives no argument record, just a loss grade of
// 24.00, while a forbidden write gives a record with the argument number and the case. The gap in
// y needs two elements, so with M = 1 it first shows for option T and N = 2. The band position
// without an element needs KU = 1, also first met at N = 2. For "sgbmv changes INCX" the record
// prints INCX = 1, the value the kernel left behind, not the one it was given.
const fault_case general_mv_cases[] = {
    {"sgemv correct", schck1, 1, "SGEMV ", plain_kernels(),
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n", false},
    {"sgbmv correct", schck1, 2, "SGBMV ", plain_kernels(),
     "  2 SUBPROGRAM SGBMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n", false},
    {"sgemv first result element wrong", schck1, 1, "SGEMV ",
     plain_but(&kernel_set::sgemv, sgemv_first_element_alpha_negated),
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n", true},
    {"sgemv beta pass on invalid input", schck1, 1, "SGEMV ",
     plain_but(&kernel_set::sgemv, sgemv_beta_pass_before_checks),
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED WITH INVALID INPUT.\n"
     " OPTION = /, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     true},
    {"sgbmv changes INCX", schck1, 2, "SGBMV ",
     plain_but(&kernel_set::sgbmv, sgbmv_leaves_incx_at_one),
     " IN SUBPROGRAM SGBMV \n"
     " ARGUMENT 10 WAS CHANGED WHILE COMPUTING\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX =  1, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  2 SUBPROGRAM SGBMV   FAILED.\n",
     true},
    {"sgemv writes y[-1]", schck1, 1, "SGEMV ",
     plain_but(&kernel_set::sgemv, sgemv_writes_before_y),
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     true},
    {"sgemv writes a gap of y", schck1, 1, "SGEMV ",
     plain_but(&kernel_set::sgemv, sgemv_writes_gap_of_y),
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = T, M =   1, N =    2\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   1\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     true},
    {"sgemv writes past the last element of y", schck1, 1, "SGEMV ",
     plain_but(&kernel_set::sgemv, sgemv_writes_past_y),
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     true},
    {"sgemv writes a[lda*n]", schck1, 1, "SGEMV ",
     plain_but(&kernel_set::sgemv, sgemv_writes_past_a),
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT  5 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     true},
    {"sgbmv writes a band position holding no element", schck1, 2, "SGBMV ",
     plain_but(&kernel_set::sgbmv, sgbmv_writes_band_position_without_element),
     " IN SUBPROGRAM SGBMV \n"
     " ARGUMENT  7 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    2\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   1\n"
     "  2 SUBPROGRAM SGBMV   FAILED.\n",
     true},
};
// GoogleTest numbers the rows from 0 in the test names, so a row inserted in the middle renames
// those after it. The prefix must differ from those of the other tables on this fixture.
INSTANTIATE_TEST_SUITE_P(GeneralMv, CheckerFaults, testing::ValuesIn(general_mv_cases));

// '/' comes after 'L' and 'U' at each order, so computing with it is caught at N = 1, and y is
// argument 9 of ssymv. The band fault waits for N = 4: orders 1 and 2 have K = 0 and so no unread
// half, and 'L' is tried first. It is reported as changed while computing, not as outside the
// elements, because the band layout holds both halves. Reading lower packed data as upper changes
// no argument and shows only in the loss grade.
const fault_case symmetric_mv_cases[] = {
    {"ssymv correct", schck2, 3, "SSYMV ", plain_kernels(),
     "  3 SUBPROGRAM SSYMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n", false},
    {"ssbmv correct", schck2, 4, "SSBMV ", plain_kernels(),
     "  4 SUBPROGRAM SSBMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n", false},
    {"sspmv correct", schck2, 5, "SSPMV ", plain_kernels(),
     "  5 SUBPROGRAM SSPMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n", false},
    {"ssymv computes with '/'", schck2, 3, "SSYMV ",
     plain_but(&kernel_set::ssymv, ssymv_slash_taken_as_upper),
     " IN SUBPROGRAM SSYMV \n"
     " ARGUMENT  9 WAS CHANGED WITH INVALID INPUT.\n"
     " OPTION = /\n"
     " N =    1\n"
     " INCX = -2, INCY = -2\n"
     " K =    0\n"
     "  3 SUBPROGRAM SSYMV   FAILED.\n",
     true},
    {"ssbmv writes the unread half of the band", schck2, 4, "SSBMV ",
     plain_but(&kernel_set::ssbmv, ssbmv_writes_unread_half_of_band),
     " IN SUBPROGRAM SSBMV \n"
     " ARGUMENT  5 WAS CHANGED WHILE COMPUTING\n"
     " OPTION = L\n"
     " N =    4\n"
     " INCX = -2, INCY = -2\n"
     " K =    1\n"
     "  4 SUBPROGRAM SSBMV   FAILED.\n",
     true},
    {"sspmv reads lower packed as upper", schck2, 5, "SSPMV ",
     plain_but(&kernel_set::sspmv, sspmv_lower_read_as_upper),
     "  5 SUBPROGRAM SSPMV   RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n", true},
};
INSTANTIATE_TEST_SUITE_P(SymmetricMv, CheckerFaults, testing::ValuesIn(symmetric_mv_cases));

// The options line holds three letters, and the invalid case sets all three to '/'. Writing the
// unreferenced triangle first shows at N = 2, since a matrix of order 1 has none. Setting K to
// zero goes unnoticed while K is already 0, which by band_width is so for orders 1 and 2; at N = 4
// K should be 1, and the record prints the 0 the kernel left. x is argument 6 of stpmv, and
// scaling it before the option checks is what that row detects. The correct kernels lose different
// amounts, so their expected grades differ from kernel to kernel.
const fault_case triangular_cases[] = {
    {"strmv correct", schck3, 6, "STRMV ", plain_kernels(),
     "  6 SUBPROGRAM STRMV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n", false},
    {"stpmv correct", schck3, 8, "STPMV ", plain_kernels(),
     "  8 SUBPROGRAM STPMV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n", false},
    {"stbsv correct", schck3, 10, "STBSV ", plain_kernels(),
     " 10 SUBPROGRAM STBSV   RECEIVED A LOSS GRADE OF  1.00 OUT OF  24\n", false},
    {"strmv writes the unreferenced triangle", schck3, 6, "STRMV ",
     plain_but(&kernel_set::strmv, strmv_writes_unreferenced_triangle),
     " IN SUBPROGRAM STRMV \n"
     " ARGUMENT  5 WAS CHANGED WHILE COMPUTING\n"
     " OPTIONS = L  N  N  \n"
     " N =    2\n"
     " INCX = -2\n"
     " K =    1\n"
     "  6 SUBPROGRAM STRMV   FAILED.\n",
     true},
    {"stbmv changes K", schck3, 7, "STBMV ", plain_but(&kernel_set::stbmv, stbmv_leaves_k_at_zero),
     " IN SUBPROGRAM STBMV \n"
     " ARGUMENT  5 WAS CHANGED WHILE COMPUTING\n"
     " OPTIONS = L  N  N  \n"
     " N =    4\n"
     " INCX = -2\n"
     " K =    0\n"
     "  7 SUBPROGRAM STBMV   FAILED.\n",
     true},
    {"stpmv scales x on invalid input", schck3, 8, "STPMV ",
     plain_but(&kernel_set::stpmv, stpmv_scales_x_before_checks),
     " IN SUBPROGRAM STPMV \n"
     " ARGUMENT  6 WAS CHANGED WITH INVALID INPUT.\n"
     " OPTIONS = /  /  /  \n"
     " N =    1\n"
     " INCX = -2\n"
     " K =    0\n"
     "  8 SUBPROGRAM STPMV   FAILED.\n",
     true},
    {"stbsv ignores the diagonal", schck3, 10, "STBSV ",
     plain_but(&kernel_set::stbsv, stbsv_ignores_diagonal),
     " 10 SUBPROGRAM STBSV   RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n", true},
};
INSTANTIATE_TEST_SUITE_P(Triangular, CheckerFaults, testing::ValuesIn(triangular_cases));

// sger has no option letter, so its records have no option line and the invalid case recorded here
// comes from a zero dimension, M = 1 with N = 0. Scaling x, argument 4, is caught there. Leaving y
// scaled, argument 6, is caught at the first valid case, although y is an input and the matrix is
// what the kernel computes. Skipping the last column leaves old values in the matrix and ends in a
// full loss grade instead of a record.
const fault_case rank1_update_cases[] = {
    {"sger correct", schck4, 12, "SGER  ", plain_kernels(),
     " 12 SUBPROGRAM SGER    RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n", false},
    {"sger skips the last column", schck4, 12, "SGER  ",
     plain_but(&kernel_set::sger, sger_skips_last_column),
     " 12 SUBPROGRAM SGER    RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n", true},
    {"sger scales x on invalid input", schck4, 12, "SGER  ",
     plain_but(&kernel_set::sger, sger_scales_x_before_checks),
     " IN SUBPROGRAM SGER  \n"
     " ARGUMENT  4 WAS CHANGED WITH INVALID INPUT.\n"
     " M =   1, N =    0\n"
     " INCX = -2, INCY = -2\n"
     " 12 SUBPROGRAM SGER    FAILED.\n",
     true},
    {"sger leaves y scaled", schck4, 12, "SGER  ",
     plain_but(&kernel_set::sger, sger_leaves_y_scaled),
     " IN SUBPROGRAM SGER  \n"
     " ARGUMENT  6 WAS CHANGED WHILE COMPUTING\n"
     " M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " 12 SUBPROGRAM SGER    FAILED.\n",
     true},
};
INSTANTIATE_TEST_SUITE_P(Rank1Update, CheckerFaults, testing::ValuesIn(rank1_update_cases));

// The stray write by ssyr counts as outside the elements, since the checker declares one triangle
// of a full array as written; it needs N = 2 to have another triangle. Its record shows INCY = -2
// though ssyr takes no y. The matrix is argument 6 there and argument 8 in ssyr2, where y and INCY
// come before it. The sspr2 row starts from INCY = -2, and the record shows 2 because the kernel
// leaves it negated. The packed mix-up in sspr stays inside the array, so it appears as a loss
// grade.
const fault_case symmetric_rank_update_cases[] = {
    {"ssyr correct", schck5, 13, "SSYR  ", plain_kernels(),
     " 13 SUBPROGRAM SSYR    RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n", false},
    {"sspr2 correct", schck5, 16, "SSPR2 ", plain_kernels(),
     " 16 SUBPROGRAM SSPR2   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n", false},
    {"ssyr writes the other triangle", schck5, 13, "SSYR  ",
     plain_but(&kernel_set::ssyr, ssyr_writes_other_triangle),
     " IN SUBPROGRAM SSYR  \n"
     " ARGUMENT  6 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = L\n"
     " N =    2\n"
     " INCX = -2, INCY = -2\n"
     " 13 SUBPROGRAM SSYR    FAILED.\n",
     true},
    {"sspr updates lower packed as upper", schck5, 14, "SSPR  ",
     plain_but(&kernel_set::sspr, sspr_lower_addressed_as_upper),
     " 14 SUBPROGRAM SSPR    RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n", true},
    {"ssyr2 updates with '/'", schck5, 15, "SSYR2 ",
     plain_but(&kernel_set::ssyr2, ssyr2_slash_taken_as_lower),
     " IN SUBPROGRAM SSYR2 \n"
     " ARGUMENT  8 WAS CHANGED WITH INVALID INPUT.\n"
     " OPTION = /\n"
     " N =    1\n"
     " INCX = -2, INCY = -2\n"
     " 15 SUBPROGRAM SSYR2   FAILED.\n",
     true},
    {"sspr2 changes INCY", schck5, 16, "SSPR2 ",
     plain_but(&kernel_set::sspr2, sspr2_leaves_incy_negated),
     " IN SUBPROGRAM SSPR2 \n"
     " ARGUMENT  7 WAS CHANGED WHILE COMPUTING\n"
     " OPTION = L\n"
     " N =    1\n"
     " INCX = -2, INCY =  2\n"
     " 16 SUBPROGRAM SSPR2   FAILED.\n",
     true},
};
INSTANTIATE_TEST_SUITE_P(SymmetricRankUpdate, CheckerFaults,
                         testing::ValuesIn(symmetric_rank_update_cases));

// With the further grid of --thorough: faults whose fixed grid passes, and the
// further grid's own outcome line after the unchanged verdict line.
class FurtherGridFaults : public testing::TestWithParam<fault_case> {};

// A separate fixture is needed because the same row type is run here with a different bench
// setting.
TEST_P(FurtherGridFaults, GiveTheExpectedLines) {
  const fault_case& c = GetParam();
  checker_bench bench;
  // Has to precede run, which copies the setting into the checker's context.
  bench.set_thorough(true);

  const checker_outcome outcome = bench.run(c.kernels, c.run, c.number, c.name);

  EXPECT_EQ(outcome.summary, c.summary);
  // The flag covers both grids: it is true for rows whose first line shows a passing grade and
  // whose further line shows 24.00.
  EXPECT_EQ(outcome.failed, c.failed);
}

// Reading the other triangle passes the fixed grid because symmetrise makes both triangles equal;
// poison in the unread positions turns the same read into a full loss. The rows on unit diagonals
// and on columns of zero x elements likewise pass the first grid and fail the second. The two
// grades are kept apart, as the correct stbsv shows with 1.00 and then 2.00. Accepting lower-case
// options adds a third line but leaves failed false, so it is reported without counting as a
// fault.
const fault_case further_grid_cases[] = {
    {"ssymv correct", schck2, 3, "SSYMV ", plain_kernels(),
     "  3 SUBPROGRAM SSYMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     "  3 SUBPROGRAM SSYMV   FURTHER GRID RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n",
     false},
    {"ssymv reads the other triangle", schck2, 3, "SSYMV ",
     plain_but(&kernel_set::ssymv, ssymv_reads_other_triangle),
     "  3 SUBPROGRAM SSYMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     "  3 SUBPROGRAM SSYMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"ssbmv reads the other half of the band", schck2, 4, "SSBMV ",
     plain_but(&kernel_set::ssbmv, ssbmv_reads_other_half_of_band),
     "  4 SUBPROGRAM SSBMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     "  4 SUBPROGRAM SSBMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"strmv reads a unit diagonal", schck3, 6, "STRMV ",
     plain_but(&kernel_set::strmv, strmv_reads_unit_diagonal),
     "  6 SUBPROGRAM STRMV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n"
     "  6 SUBPROGRAM STRMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"stbmv reads a unit diagonal", schck3, 7, "STBMV ",
     plain_but(&kernel_set::stbmv, stbmv_reads_unit_diagonal),
     "  7 SUBPROGRAM STBMV   RECEIVED A LOSS GRADE OF  0.00 OUT OF  24\n"
     "  7 SUBPROGRAM STBMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"stpsv reads a unit diagonal", schck3, 11, "STPSV ",
     plain_but(&kernel_set::stpsv, stpsv_reads_unit_diagonal),
     " 11 SUBPROGRAM STPSV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n"
     " 11 SUBPROGRAM STPSV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"strmv correct", schck3, 6, "STRMV ", plain_kernels(),
     "  6 SUBPROGRAM STRMV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n"
     "  6 SUBPROGRAM STRMV   FURTHER GRID RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n",
     false},
    {"stbsv correct", schck3, 10, "STBSV ", plain_kernels(),
     " 10 SUBPROGRAM STBSV   RECEIVED A LOSS GRADE OF  1.00 OUT OF  24\n"
     " 10 SUBPROGRAM STBSV   FURTHER GRID RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n",
     false},
    {"strmv reads the column of a zero x element", schck3, 6, "STRMV ",
     plain_but(&kernel_set::strmv, strmv_reads_skipped_column),
     "  6 SUBPROGRAM STRMV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n"
     "  6 SUBPROGRAM STRMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"stpmv reads the column of a zero x element", schck3, 8, "STPMV ",
     plain_but(&kernel_set::stpmv, stpmv_reads_skipped_column),
     "  8 SUBPROGRAM STPMV   RECEIVED A LOSS GRADE OF  2.00 OUT OF  24\n"
     "  8 SUBPROGRAM STPMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"stbsv reads the column of a zero right-hand-side element", schck3, 10, "STBSV ",
     plain_but(&kernel_set::stbsv, stbsv_reads_skipped_column),
     " 10 SUBPROGRAM STBSV   RECEIVED A LOSS GRADE OF  1.00 OUT OF  24\n"
     " 10 SUBPROGRAM STBSV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"sger rejects zero increments", schck4, 12, "SGER  ",
     plain_but(&kernel_set::sger, sger_rejects_zero_increments),
     " 12 SUBPROGRAM SGER    RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     " 12 SUBPROGRAM SGER    FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     true},
    {"sspr2 accepts lower-case options", schck5, 16, "SSPR2 ",
     plain_but(&kernel_set::sspr2, sspr2_accepts_lower_case),
     " 16 SUBPROGRAM SSPR2   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     " 16 SUBPROGRAM SSPR2   FURTHER GRID RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     " 16 SUBPROGRAM SSPR2   ACCEPTS LOWER-CASE OPTIONS.\n",
     false},
};
// Rows here run both grids, so each one also repeats the fixed grid's verdict line in its expected
// text.
INSTANTIATE_TEST_SUITE_P(Thorough, FurtherGridFaults, testing::ValuesIn(further_grid_cases));

}  // namespace
}  // namespace kestrun::blas2test::test
