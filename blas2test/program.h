// The program's command line: with no arguments a conformance run of the
// linked kernels; with --kernels PATH the same run on a loaded library;
// --thorough, --isolate[=SECONDS] and --junit FILE add to the run (see
// run_options); --exit-status makes the exit status tell the outcome; --help
// and --version print and end.
#ifndef KESTRUN_BLAS2TEST_PROGRAM_H
#define KESTRUN_BLAS2TEST_PROGRAM_H

#include <iosfwd>
#include <span>

namespace kestrun::blas2test {

// Runs the program with `arguments` (argv without the program name), standard
// input `in`, standard output `out` and error output `err`. --help or
// --version anywhere among the options prints the usage text or "blas2test
// (kestrun) VERSION" on `out` and returns 0 without a run. Returns the exit
// status: 1 for a usage error (an unknown option, a missing value or one that
// is itself an option, an option given twice, an argument that is not an
// option, --isolate with a time that is not a whole number of seconds from 1
// to 86400, a --junit FILE that is not a regular file or is the library under
// test, a library that cannot be loaded or lacks one of the sixteen kernels),
// reported in one line on `err` before the prompt; otherwise 0 for every end
// of a run, or with --exit-status 0 when every tested kernel passed, 1 when
// one failed and 2 when the run could not happen or ended early (with one
// line on `err`). After a run on a loaded library, one line per routine that
// called xerbla_ follows on `out`.
int program_main(std::span<const char* const> arguments, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_PROGRAM_H
