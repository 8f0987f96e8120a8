// The thread budget: read from KESTRUN_NUM_THREADS, else the first value of
// OMP_NUM_THREADS, else the processors of the affinity mask, invalid texts
// ignored (in fresh processes: the budget is read once per process); set and
// read through kestrun_set_num_threads and kestrun_get_num_threads.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "level2/test/child_process.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::test {
namespace {

// The first two processors of this process's affinity mask (one if it has
// only one).
cpu_set_t two_processors() {
  cpu_set_t current;
  CPU_ZERO(&current);
  sched_getaffinity(0, sizeof current, &current);
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &current)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return chosen;
}

// The budget the probe program prints when started with `variables` set
// (and every other thread count variable unset), on `processors`; -1 if it
// could not be run.
int budget_of_fresh_process(
    const std::vector<std::pair<const char*, std::optional<std::string>>>& variables,
    const cpu_set_t& processors) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    return -1;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    sched_setaffinity(0, sizeof processors, &processors);
    for (const auto& [name, value] : variables) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    ::execl(KESTRUN_THREAD_BUDGET_PROBE, KESTRUN_THREAD_BUDGET_PROBE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[64];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  if (pid < 0 || !wait_for_child(pid, std::chrono::seconds(60)).succeeded()) {
    return -1;
  }
  return std::atoi(output.c_str());
}

TEST(ThreadBudget, ComesFromTheEnvironmentElseTheAffinityMask) {
  const cpu_set_t processors = two_processors();
  const int mask = CPU_COUNT(&processors);
  struct budget_case {
    std::optional<std::string> kestrun;  // KESTRUN_NUM_THREADS, nullopt: unset
    std::optional<std::string> omp;      // OMP_NUM_THREADS
    int expected;                        // 0: the processors of the mask
  };
  const std::optional<std::string> unset;
  const budget_case cases[] = {
      {unset, unset, 0},
      {"4", unset, 4},
      {unset, "4", 4},
      {"4", "3", 4},
      {"1", "3", 1},
      {unset, "4,2", 4},
      {"3,2", unset, 3},
      {"0", unset, 0},
      {"-1", "3", 3},
      {"abc", unset, 0},
      {"abc", "5", 5},
      {"", "", 0},
      {"4x", unset, 0},
      {unset, "abc", 0},
      {unset, "0", 0},
      {"99999", unset, 1024},
      {"1024", unset, 1024},
      {"1025", "2", 1024},
      {"99999999999999999999", "2", 2},
      {unset, " 6", 6},
      {"2", "abc", 2},
  };
  for (const budget_case& c : cases) {
    const std::string shown = "KESTRUN_NUM_THREADS " +
                              (c.kestrun ? '"' + *c.kestrun + '"' : "unset") +
                              ", OMP_NUM_THREADS " + (c.omp ? '"' + *c.omp + '"' : "unset");
    SCOPED_TRACE(shown);

    const int budget = budget_of_fresh_process(
        {{"KESTRUN_NUM_THREADS", c.kestrun}, {"OMP_NUM_THREADS", c.omp}}, processors);

    EXPECT_EQ(budget, c.expected == 0 ? mask : c.expected);
  }
}

TEST(ThreadBudget, SetCountIsReadBackAndACountBelowOneRestoresTheDefault) {
  const int initial = kestrun_get_num_threads();
  struct set_case {
    int count;
    int expected;  // 0: the initial value
  };
  for (const set_case& c : {set_case{3, 3}, {1, 1}, {0, 0}, {5000, 1024}, {-2, 0}, {15, 15}}) {
    SCOPED_TRACE("kestrun_set_num_threads(" + std::to_string(c.count) + ")");

    kestrun_set_num_threads(c.count);

    EXPECT_EQ(kestrun_get_num_threads(), c.expected == 0 ? initial : c.expected);
  }
  kestrun_set_num_threads(0);
  EXPECT_GE(initial, 1);
}

TEST(ThreadBudget, ReadingTheEnvironmentLeavesErrnoAlone) {
  const char* const original = std::getenv("KESTRUN_NUM_THREADS");
  const std::optional<std::string> kept =
      original ? std::optional<std::string>(original) : std::nullopt;
  for (const char* value : {"99999999999999999999", "abc", "3"}) {
    SCOPED_TRACE(value);
    ::setenv("KESTRUN_NUM_THREADS", value, 1);
    errno = EDOM;

    kestrun_set_num_threads(0);  // reads the environment anew

    EXPECT_EQ(errno, EDOM);
  }
  if (kept) {
    ::setenv("KESTRUN_NUM_THREADS", kept->c_str(), 1);
  } else {
    ::unsetenv("KESTRUN_NUM_THREADS");
  }
  kestrun_set_num_threads(0);
}

}  // namespace
}  // namespace kestrun::level2::test
