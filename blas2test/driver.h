// The test driver: one conformance run, from the start-up self-checks to the
// close-down.
#ifndef KESTRUN_BLAS2TEST_DRIVER_H
#define KESTRUN_BLAS2TEST_DRIVER_H

#include <string>

#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"

namespace kestrun::blas2test {

// What the command line adds to a run.
struct run_options {
  // --isolate[=SECONDS]: each names-file line's checker runs in a child
  // process; a kernel that crashes, or has not returned after `seconds`, fails
  // its line with one more line saying so, and the run goes on.
  bool isolate = false;
  int seconds = 60;
  // --thorough: each checker runs its further grid after its fixed grid.
  bool thorough = false;
  // --junit FILE: a JUnit XML report of the run's lines replaces FILE once
  // the checkers have started, first as a report of a run in progress, then,
  // at the run's end, as its report (empty: none).
  std::string junit_path;
};

// Runs the program once over `kernels`: checks the arithmetic, measures the
// precision bits, prompts (message 6) on standard output, reads the names-file
// name and unit from standard input, reads the names file's 21 lines, opens the
// summary file and runs the five checkers over the sixteen lines in order,
// then deletes the snapshot file and closes the summary file.
//
// Every end of the run returns from here: after a numbered message, after a
// failure when the stop-on-failure flag is T, after the close-down, and after
// one of the driver's own one-line diagnostics on standard output (see
// driver_diagnostic below). Nothing is thrown.
//
// The result says how the run ended, for --exit-status: every tested line
// passed (its grade below the precision bits, its further grid passed), a
// line failed, or the run could not happen or ended early (a numbered message
// other than 6 and 7, one of the driver's diagnostics, a record that cannot
// be written, the JUnit report that cannot be written), with one line saying
// why.
struct run_result {
  enum class outcome { passed, kernel_failed, ended_early };
  outcome how = outcome::passed;
  std::string reason;  // for ended_early
};
run_result run_conformance_test(file_units& files, const kernel_set& kernels,
                                const run_options& options = {});

// The driver's own diagnostics, for input that no numbered message covers, for
// file names that would make the run destroy one of its own files, and for a
// record that cannot be written or is too long to read. Each is one line on
// standard output.
enum class driver_diagnostic {
  unit_not_integer,               // the names-file unit on standard input
  number_not_integer,             // columns 13-15 of names-file lines 1 to 16
  unit_field_not_integer,         // columns 13-15 of names-file lines 18 and 20
  flag_not_logical,               // column 15 of names-file line 21
  snapshot_is_names_file,         // line 17 names the names file (snapshot unit positive)
  snapshot_is_summary_file,       // line 17 names the summary file (snapshot unit positive)
  summary_is_names_file,          // line 19 names the names file
  names_name_not_pathable,        // the names-file name holds a NUL byte
  file_name_not_pathable,         // the name on line 17 (snapshot unit positive) or 19 holds one
  snapshot_unit_is_summary_unit,  // line 18 gives the summary unit (positive)
  summary_in_use,                 // another run holds the summary file's lock
  write_failed,                   // a record could not be written on a unit
  record_too_long,                // a record read is longer than longest_record
};

// The text of a diagnostic; `value` is the names-file line or the unit number.
std::string diagnostic_text(driver_diagnostic diagnostic, int value);

// Precision bits of single precision as this build computes them: 24 with
// IEEE arithmetic, on x87 too.
int precision_bits();

// Whether the dot products of 1..J with J..1, J = 1 to 32, summed in single
// precision, equal their closed formula evaluated in integer arithmetic.
bool dot_products_agree();

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_DRIVER_H
