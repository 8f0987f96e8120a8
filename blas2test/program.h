// The program's command line: with no arguments a conformance run of the
// linked kernels; with --kernels PATH the same run on a loaded library.
#ifndef KESTRUN_BLAS2TEST_PROGRAM_H
#define KESTRUN_BLAS2TEST_PROGRAM_H

#include <iosfwd>
#include <span>

namespace kestrun::blas2test {

// Runs the program with `arguments` (argv without the program name), standard
// input `in`, standard output `out` and error output `err`. Returns the exit
// status: 0 for every end of a run, 1 for a usage error (an unknown argument,
// --kernels without a path, a library that cannot be loaded or lacks one of
// the sixteen kernels), which is reported in one line on `err` before the
// prompt. After a run on a loaded library, one line per routine that called
// xerbla_ follows on `out`.
int program_main(std::span<const char* const> arguments, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_PROGRAM_H
