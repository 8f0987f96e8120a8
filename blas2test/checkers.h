// The five checkers, the names-file line they receive and the verdict they
// return. Each runs one kernel of
// the set over its grid of cases and writes records and one verdict line to
// the summary unit.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_H
#define KESTRUN_BLAS2TEST_CHECKERS_H

#include <string_view>

#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"

namespace kestrun::blas2test {

// What a checker reaches besides its argument list: the files and the kernels.
struct checker_context {
  file_units& files;
  const kernel_set& kernels;
  // --thorough: after its fixed grid, each checker runs a further grid whose
  // outcome follows the verdict line on a line of its own.
  bool thorough = false;
};

// One names-file line as a checker receives it. number: k selects kernel k
// of the names file's order, a negative number asks for the not-tested line.
// name: 6 characters. bits: precision bits. snapshot_name: 128 characters,
// trailing blanks ignored.
struct checker_line {
  int number = 0;
  std::string_view name;
  int bits = 0;
  std::string_view snapshot_name;
  int snapshot_unit = 0;
  int summary_unit = 0;
};

// What a checker call came to: the largest loss count over the cases run
// (0 for the not-tested line), and whether the subprogram failed.
struct checker_verdict {
  float grade = 0.0F;
  bool failed = false;
};

using checker = checker_verdict (*)(checker_context& context, const checker_line& line);

checker_verdict schck1(checker_context& context, const checker_line& line);
checker_verdict schck2(checker_context& context, const checker_line& line);
checker_verdict schck3(checker_context& context, const checker_line& line);
checker_verdict schck4(checker_context& context, const checker_line& line);
checker_verdict schck5(checker_context& context, const checker_line& line);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_CHECKERS_H
