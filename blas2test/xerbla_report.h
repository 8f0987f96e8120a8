// The program's own error routine xerbla_, which a loaded kernel library calls
// to report an invalid argument: it records the report and returns, so that
// the invalid-input checks run to the end.
#ifndef KESTRUN_BLAS2TEST_XERBLA_REPORT_H
#define KESTRUN_BLAS2TEST_XERBLA_REPORT_H

#include <string>
#include <vector>

#include <kestrun/level2.h>

extern "C" {
// routine: the reporting routine's name, routine_length characters, no
// terminator (e.g. "SGEMV "); position: the number of the invalid argument.
// Exported from the executable so that loaded libraries bind to it.
void xerbla_(const char* routine, const int* position, kestrun_fortran_length routine_length);
}

namespace kestrun::blas2test {

struct xerbla_report {
  std::string routine;  // as reported, trailing blanks removed, at most 32 characters
  int calls = 0;
  int first_position = 0;  // argument position of the first call
};

// One entry per routine name, in the order of each name's first report.
const std::vector<xerbla_report>& xerbla_reports();
void clear_xerbla_reports();
// Adds entries recorded elsewhere (in a child process): calls are added to an
// entry of the same name, new names are appended.
void add_xerbla_reports(const std::vector<xerbla_report>& more);

// The line printed after the run for one entry:
// " XERBLA WAS CALLED    576 TIMES BY SGEMV, FIRST FOR ARGUMENT  1."
std::string xerbla_report_line(const xerbla_report& report);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_XERBLA_REPORT_H
