// The guard of a run in progress: signal and exit handlers, which use only
// async-signal-safe calls.
#include "blas2test/run_guard.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace kestrun::blas2test {

namespace {

// Signal handlers and an exit handler read three flags that the run's code sets: whether a run is
// in progress, whether the exit status must tell the outcome, and which process group to kill.
// When the program is ended between guard_run and release_run, that group dies first; with
// exit_status set, one line and status 2 follow.
volatile sig_atomic_t in_progress = 0;
volatile sig_atomic_t with_exit_status = 0;
volatile pid_t isolated_group = 0;

constexpr int guarded_signals[] = {SIGINT, SIGTERM, SIGHUP};

void tell(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void end_isolated_group() {
  const pid_t group = isolated_group;
  // The test keeps out 0, for which kill would signal the program's own process group.
  if (group > 0) {
    ::kill(-group, SIGKILL);
  }
}

void on_signal(int number) {
  end_isolated_group();
  if (in_progress != 0 && with_exit_status != 0) {
    tell("blas2test: the run ended early: the program received ");
    tell(number == SIGINT ? "SIGINT\n" : number == SIGTERM ? "SIGTERM\n" : "SIGHUP\n");
    _exit(2);
  }
  // The signal stays blocked while its handler runs, so the raise below takes effect on return and
  // the parent sees a death by that signal.
  std::signal(number, SIG_DFL);
  ::raise(number);
}

void at_exit_in_run() {
  if (in_progress == 0) {
    return;
  }
  end_isolated_group();
  if (with_exit_status != 0) {
    tell("blas2test: the run ended early: exit was called inside the run\n");
    _exit(2);
  }
}

}  // namespace

void guard_run(bool exit_status) {
  static bool installed = false;
  with_exit_status = exit_status ? 1 : 0;
  in_progress = 1;
  if (installed) {
    return;
  }
  installed = true;
  std::atexit(at_exit_in_run);
  for (const int number : guarded_signals) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
  }
}

void release_run() { in_progress = 0; }

void set_isolated_group(pid_t group) { isolated_group = group; }

void leave_guard_in_child() {
  // A forked child inherits the exit handler, which returns at once when this is 0.
  in_progress = 0;
  isolated_group = 0;
  for (const int number : guarded_signals) {
    std::signal(number, SIG_DFL);
  }
}

}  // namespace kestrun::blas2test
