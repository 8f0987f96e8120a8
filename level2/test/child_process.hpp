// Running a piece of a test in a forked child process, with a time limit:
// for what a fresh process sees (its first threads, its environment) and
// for what a child of a threaded parent must still do.
#ifndef KESTRUN_LEVEL2_TEST_CHILD_PROCESS_HPP
#define KESTRUN_LEVEL2_TEST_CHILD_PROCESS_HPP

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kestrun::level2::test {

// How a child ended: its exit status, or what else happened.
struct child_ending {
  bool exited = false;
  int status = -1;         // the exit status when exited, else the signal
  bool timed_out = false;  // killed after the time limit

  std::string what() const {
    if (timed_out) {
      return "did not end in time (a hang): killed";
    }
    return exited ? "exited with status " + std::to_string(status)
                  : "ended by signal " + std::to_string(status);
  }
  bool succeeded() const { return exited && status == 0; }
};

// Waits for child `pid` for at most `limit`, then kills it.
inline child_ending wait_for_child(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  child_ending ending;
  int raw = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &raw, WNOHANG);
    if (waited == pid) {
      break;
    }
    if (waited < 0 && errno != EINTR) {
      return ending;
    }
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      ending.timed_out = true;
      return ending;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ending.exited = WIFEXITED(raw);
  ending.status = ending.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
  return ending;
}

// Runs body() in a forked child, which exits with the status body returns
// (through exit, so that a leak checker inspects the child too), and waits
// for it. body reports its own failures on standard error.
template <class Body>
child_ending run_in_child(Body body, std::chrono::seconds limit = std::chrono::seconds(20)) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    return {};
  }
  if (pid == 0) {
    std::exit(body());
  }
  return wait_for_child(pid, limit);
}

// In a child: reports `what` on standard error and counts a failure.
inline int child_failure(const std::string& what) {
  std::fprintf(stderr, "in the child: %s\n", what.c_str());
  return 1;
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_CHILD_PROCESS_HPP
