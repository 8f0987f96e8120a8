// One names-file line's checker run in a child process, so that a kernel that
// crashes or never returns cannot take the rest of the run with it.
#ifndef KESTRUN_BLAS2TEST_ISOLATED_LINE_H
#define KESTRUN_BLAS2TEST_ISOLATED_LINE_H

#include <functional>

#include "blas2test/checkers.h"
#include "blas2test/file_units.h"

namespace kestrun::blas2test {

struct isolated_outcome {
  enum class ending {
    returned,   // the checker returned; grade and failed are its results
    signalled,  // the child was ended by `signal`
    exited,     // the child ended by itself, with `status`, before the checker returned
    timed_out,  // the checker had not returned after the time allowed; the child was killed
  };
  ending how = ending::returned;
  int signal = 0;
  int status = 0;
  float grade = 0.0F;
  bool failed = false;
};

// Runs `checker_call` in a child process that ends after it. In the child,
// the lines written on `summary_unit` and on standard output are passed to
// the parent, which writes them on its own units as they arrive, so nothing
// written before a crash is lost; the child writes every other unit (the
// snapshot file) itself. What the loaded library reported through xerbla_ in
// the child is added to the parent's reports. A record the child cannot
// write (write_failed) is thrown again in the parent. When no child process
// can be made, `checker_call` runs in this process.
isolated_outcome run_isolated(file_units& files, int summary_unit, int seconds,
                              const std::function<checker_verdict()>& checker_call);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_ISOLATED_LINE_H
