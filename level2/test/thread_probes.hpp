// What the tests observe of the worker threads: the threads of the process
// and their scheduling states (from /proc/self/task), and the threads one
// split call runs its pieces on.
#ifndef KESTRUN_LEVEL2_TEST_THREAD_PROBES_HPP
#define KESTRUN_LEVEL2_TEST_THREAD_PROBES_HPP

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "level2/internal/worker_pool.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::test {

// The threads of this process.
inline int thread_count() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The scheduling state of every thread of this process but the caller
// ('R' running, 'S' asleep, ...), one letter each.
inline std::string other_thread_states() {
  const std::string own = std::to_string(::gettid());
  std::string states;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == own) {
      continue;
    }
    std::ifstream stat(task.path() / "stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos && text.size() > close + 2) {
      states += text[close + 2];
    }
  }
  return states;
}

// For the object's lifetime, the process's thread budget is `count`.
class thread_budget_of {
 public:
  explicit thread_budget_of(int count) { kestrun_set_num_threads(count); }
  thread_budget_of(const thread_budget_of&) = delete;
  thread_budget_of& operator=(const thread_budget_of&) = delete;
  ~thread_budget_of() { kestrun_set_num_threads(0); }
};

// Runs a call of `pieces` pieces in which each piece waits (ten seconds at
// most) until `threads` different threads hold a piece, and returns the
// threads that ran a piece: with `threads` no more than the call may use,
// every one of them, so the set shows how many threads the call used.
inline std::set<std::thread::id> threads_of_call(int pieces, int threads) {
  std::mutex mutex;
  std::condition_variable all_arrived;
  std::set<std::thread::id> seen;
  internal::run_pieces(pieces, [&](int) {
    std::unique_lock<std::mutex> lock(mutex);
    seen.insert(std::this_thread::get_id());
    all_arrived.notify_all();
    all_arrived.wait_for(lock, std::chrono::seconds(10),
                         [&] { return static_cast<int>(seen.size()) >= threads; });
  });
  return seen;
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_THREAD_PROBES_HPP
