// Seconds per pass of a piece of work, the fastest of a few rounds, so that a
// baseline measured on a shared machine errs fast.
#ifndef KESTRUN_BENCH_LEVEL2_FASTEST_PASS_HPP
#define KESTRUN_BENCH_LEVEL2_FASTEST_PASS_HPP

#include <algorithm>
#include <chrono>
#include <limits>

namespace kestrun::bench {

// Runs pass() `passes` times per round, five rounds; returns the shortest
// round's seconds per pass.
template <typename Pass>
double fastest_pass_seconds(int passes, Pass pass) {
  double best = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < passes; ++p) {
      pass();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds / passes);
  }
  return best;
}

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_FASTEST_PASS_HPP
