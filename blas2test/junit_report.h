// The JUnit XML report of a run (--junit FILE), as CI systems read it: one
// test suite, one test case per names-file line.
#ifndef KESTRUN_BLAS2TEST_JUNIT_REPORT_H
#define KESTRUN_BLAS2TEST_JUNIT_REPORT_H

#include <span>
#include <string>
#include <string_view>

namespace kestrun::blas2test {

// What one names-file line came to.
struct line_report {
  std::string kernel;    // the line's kernel: "sgemv" ... "sspr2"
  std::string name;      // the subprogram name of the names file, as printed
  bool tested = true;    // false: the not-tested line, or a line the run did not reach
  bool reached = true;   // false: the run ended (stop on failure) before this line
  bool failed = false;   // a failed line, or a grade equal to the precision bits
  float grade = 0.0F;    // the loss grade of the line
  int bits = 0;          // the precision bits
  std::string records;   // every line the summary file received for it, verdict included
  double seconds = 0.0;  // how long the line took
  std::string error;     // what ended the run while this line ran (empty: nothing)
};

// The report: a testsuites element holding one testsuite "blas2test" with a
// testcase per line, named by its kernel, with the loss grade and the
// precision bits as properties, a failure element holding the records of a
// failed line, a skipped element for a line not tested or not reached, and
// the times. A line that was running when the run ended early gets an error
// element naming what ended it (a record that cannot be written) in place of
// a verdict. A tested line that did not fail carries its records (the
// verdict lines, the lower-case note) as its system-out.
std::string junit_xml(std::span<const line_report> lines, double seconds);

// The report of a run in progress, which a run puts in place before it grades
// anything: one test case "run" with an error element, so that a run that
// dies before its end leaves a failed report, never an earlier run's.
std::string junit_in_progress_xml();

// How every report begins, so that a file can be told to be an earlier
// report of this program.
std::string_view junit_report_start();

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_JUNIT_REPORT_H
