// Running kernel calls split into a given number of pieces on as many
// threads, for the tests that hold every partition to the one-thread
// results.
#ifndef KESTRUN_LEVEL2_TEST_THREAD_SWEEP_HPP
#define KESTRUN_LEVEL2_TEST_THREAD_SWEEP_HPP

#include <array>

#include "level2/internal/path_plan.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::test {

// The thread counts every partition is run with.
inline constexpr std::array<int, 6> swept_thread_counts = {1, 2, 3, 5, 8, 15};

// For the object's lifetime, on the calling thread: every call that can
// split is cut into `threads` pieces, whatever its size, and the process's
// thread budget is `threads`. Restores the budget from the environment and
// the plan's own piece counts afterwards.
class split_calls {
 public:
  explicit split_calls(int threads) {
    internal::forced_pieces = threads;
    kestrun_set_num_threads(threads);
  }
  split_calls(const split_calls&) = delete;
  split_calls& operator=(const split_calls&) = delete;
  ~split_calls() {
    internal::forced_pieces.reset();
    kestrun_set_num_threads(0);
  }
};

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_THREAD_SWEEP_HPP
