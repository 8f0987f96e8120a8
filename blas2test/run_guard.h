// What happens when the program is ended while its run is in progress: by a
// signal (SIGINT, SIGTERM, SIGHUP) or by exit() called from a kernel or from
// a kernel library's constructor. The isolated child's process group is ended
// with the program, so that no checker outlives it, and under --exit-status
// the program ends with status 2 and one line on standard error instead of
// the status a kernel chose (a signal ends it as before otherwise).
#ifndef KESTRUN_BLAS2TEST_RUN_GUARD_H
#define KESTRUN_BLAS2TEST_RUN_GUARD_H

#include <sys/types.h>

namespace kestrun::blas2test {

// The run is in progress from here on: installs the signal handlers and the
// exit handler (once per process).
void guard_run(bool exit_status);

// The run has ended in order: an exit() from here on is the program's own.
void release_run();

// The process group of the isolated child running now, ended with the
// program; 0 for none.
void set_isolated_group(pid_t group);

// In an isolated child: the parent's guard does not apply, and the signals
// regain their default actions.
void leave_guard_in_child();

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_RUN_GUARD_H
