// The test driver: one conformance run, from the start-up self-checks to the
// close-down.
#ifndef KESTRUN_BLAS2TEST_DRIVER_H
#define KESTRUN_BLAS2TEST_DRIVER_H

#include <string>

#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"

namespace kestrun::blas2test {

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
void run_conformance_test(file_units& files, const kernel_set& kernels);

// The driver's own diagnostics, for input that no numbered message covers and
// for a record that cannot be written. Each is one line on standard output.
enum class driver_diagnostic {
  unit_not_integer,        // the names-file unit on standard input
  number_not_integer,      // columns 13-15 of names-file lines 1 to 16
  unit_field_not_integer,  // columns 13-15 of names-file lines 18 and 20
  flag_not_logical,        // column 15 of names-file line 21
  write_failed,            // a record could not be written on a unit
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
